// Temporary: the reactions are being written; every handler reports that it is missing.
#include "MainWindow.h"

#include "crossing/Errors.h"

namespace kw {
namespace {
[[noreturn]] void missing(const char *name) { throw Error(std::string(name) + " fehlt noch"); }
} // namespace

void TForm1::FormCreate(bool) { missing("FormCreate"); }
bool TForm1::FormCloseQuery() { return true; }
void TForm1::bbnSaveClick() { missing("bbnSaveClick"); }
void TForm1::bbnGoClick() { missing("bbnGoClick"); }
void TForm1::bbnSaveParaClick() { missing("bbnSaveParaClick"); }
void TForm1::bbnLoadParaClick() { missing("bbnLoadParaClick"); }
void TForm1::cboRenableClick(CheckBox &) { missing("cboRenableClick"); }
void TForm1::cboA4enableClick(CheckBox &) { missing("cboA4enableClick"); }
void TForm1::cboA5enableClick(CheckBox &) { missing("cboA5enableClick"); }
void TForm1::cboA6enableClick(CheckBox &) { missing("cboA6enableClick"); }
double TForm1::CalcWinkel1() { missing("CalcWinkel1"); }
void TForm1::edtAWinkelExit() { missing("edtAWinkelExit"); }
void TForm1::cboSubDivClick(CheckBox &) { missing("cboSubDivClick"); }
void TForm1::edtSubBreiteExit() { missing("edtSubBreiteExit"); }
void TForm1::sedRandNrChange() { missing("sedRandNrChange"); }
void TForm1::spbRandAddClick() { missing("spbRandAddClick"); }
void TForm1::spbRandDelClick() { missing("spbRandDelClick"); }
void TForm1::bbnLoadFahrbahnTexClick(Button &) { missing("bbnLoadFahrbahnTexClick"); }
void TForm1::bbnCopyMemoClick() { missing("bbnCopyMemoClick"); }
void TForm1::bbnInfoClick() { missing("bbnInfoClick"); }

} // namespace kw
