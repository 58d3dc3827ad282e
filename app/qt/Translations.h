// Qt's own texts (file dialogs, standard buttons, the edit boxes' context menu) in the
// user's language. The program's own texts are German in every locale and are not touched.
#pragma once

#include <QLocale>

class QTranslator;

namespace kw {

// Installs Qt's translation for `locale` (qtbase_<language>.qm from Qt's translations
// folder, on Debian the package qt6-translations-l10n) on the running application. Returns
// the translator installed (owned by the application), or nullptr: English and languages
// without a translation install none and keep Qt's English texts.
QTranslator *installQtTranslations(const QLocale &locale = QLocale::system());

} // namespace kw
