// knotenwerk.exe: the window on Windows, one file over the same form as the Linux window.
//
// The view only builds native controls from the form's layout table (app/FormLayout.h),
// mirrors the form's state into them after every event it forwards, and turns the user's
// typing, clicks and focus changes into the form's handlers; what a handler needs from the
// outside world it gets through Win32Platform. The top view is painted with GDI+ from the
// view layer's geometry, computed on PreviewWorker's thread, which posts when a picture is
// ready.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef UNICODE
#define UNICODE
#endif
#include <windows.h>

#include <commctrl.h>
#include <commdlg.h>
#include <windowsx.h>

#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
} // namespace Gdiplus
#include <gdiplus.h>

#include "app/FieldNames.h"
#include "app/FormLayout.h"
#include "app/MainWindow.h"
#include "app/PreviewInputs.h"
#include "app/WindowPlace.h"
#include "base/FileWrite.h"
#include "base/Numbers.h"
#include "base/Paths.h"
#include "view/Arrows.h"
#include "view/Palette.h"
#include "view/PreviewGeometry.h"
#include "view/PreviewLabels.h"
#include "view/PreviewWorker.h"

#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using kw::FormItem;
using kw::FormSizes;

constexpr wchar_t kWindowClass[] = L"KnotenwerkWindow";
constexpr wchar_t kPreviewClass[] = L"KnotenwerkPreview";
// The worker's picture is ready (posted to the main window).
constexpr UINT kMsgPreviewReady = WM_APP + 1;
// Quiet time after the last keystroke before the top view is recomputed.
constexpr UINT_PTR kDebounceTimer = 1;
constexpr UINT kDebounceMs = 150;
constexpr int kFirstIconId = 1; // the .rc's icon

std::wstring wide(const std::string &utf8) {
    return kw::wideFromUtf8(utf8);
}
std::string utf8(const std::wstring &w) {
    return kw::utf8FromWide(w);
}

// Per-monitor DPI comes with Windows 10; on older systems the screen's one DPI stands in.
template <typename Fn> Fn user32Function(const char *name) {
    return reinterpret_cast<Fn>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}
UINT dpiOf(HWND h) {
    static const auto fn = user32Function<UINT(WINAPI *)(HWND)>("GetDpiForWindow");
    if (fn) return fn(h);
    HDC dc = GetDC(h);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
    ReleaseDC(h, dc);
    return static_cast<UINT>(dpi);
}
void adjustWindowRect(RECT &r, UINT dpi) {
    static const auto fn =
        user32Function<BOOL(WINAPI *)(LPRECT, DWORD, BOOL, DWORD, UINT)>("AdjustWindowRectExForDpi");
    if (fn)
        fn(&r, WS_OVERLAPPEDWINDOW, FALSE, 0, dpi);
    else
        AdjustWindowRectEx(&r, WS_OVERLAPPEDWINDOW, FALSE, 0);
}

std::wstring windowText(HWND h) {
    std::wstring s(static_cast<std::size_t>(GetWindowTextLengthW(h)) + 1, L'\0');
    s.resize(static_cast<std::size_t>(GetWindowTextW(h, s.data(), static_cast<int>(s.size()))));
    return s;
}
void setWindowTextIfChanged(HWND h, const std::wstring &text) {
    if (windowText(h) != text) SetWindowTextW(h, text.c_str());
}

// The system's message boxes: the window's texts break lines with a carriage return alone.
std::wstring messageText(const std::string &text) {
    std::wstring out;
    const std::wstring w = wide(text);
    for (std::size_t i = 0; i < w.size(); ++i) {
        if (w[i] == L'\r' && i + 1 < w.size() && w[i + 1] == L'\n') continue;
        if (w[i] == L'\r' || w[i] == L'\n')
            out += L"\r\n";
        else
            out += w[i];
    }
    return out;
}

// What a button without a caption shows in place of its picture.
const wchar_t *pictureSign(kw::ButtonPicture picture) {
    switch (picture) {
    case kw::ButtonPicture::Plus:
        return L"+";
    case kw::ButtonPicture::Minus:
        return L"\u2212";
    case kw::ButtonPicture::OpenFolder:
        return L"\u2026";
    default:
        return nullptr;
    }
}

// --- the world outside the form --------------------------------------------------------

class Win32Platform : public kw::Platform {
  public:
    HWND owner = nullptr;
    std::function<void()> beforeModal;

    std::optional<std::string> openDialog(const kw::FileDialogOptions &options) override {
        return fileDialog(options, false);
    }
    std::optional<std::string> saveDialog(const kw::FileDialogOptions &options) override {
        return fileDialog(options, true);
    }
    void warningBox(const std::string &text) override { box(text, L"Warnung", MB_OK | MB_ICONWARNING); }
    void informationBox(const std::string &text) override {
        box(text, L"Informationen", MB_OK | MB_ICONINFORMATION);
    }
    void errorBox(const std::string &message) override { box(message, L"Fehler", MB_OK | MB_ICONERROR); }
    bool question(const std::string &text) override {
        return box(text, L"Bestätigen", MB_YESNO | MB_ICONQUESTION) == IDYES;
    }
    void setClipboardText(const std::string &text) override {
        const std::wstring w = messageText(text);
        if (!OpenClipboard(owner)) return;
        EmptyClipboard();
        const std::size_t bytes = (w.size() + 1) * sizeof(wchar_t);
        if (HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
            if (void *p = GlobalLock(mem)) {
                std::copy(w.c_str(), w.c_str() + w.size() + 1, static_cast<wchar_t *>(p));
                GlobalUnlock(mem);
                if (!SetClipboardData(CF_UNICODETEXT, mem)) GlobalFree(mem);
            } else {
                GlobalFree(mem);
            }
        }
        CloseClipboard();
    }
    char decimalSeparator() override {
        wchar_t sep[8] = {};
        GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, sep, 8);
        return sep[0] == L',' ? ',' : '.';
    }
    std::string currentDirectory() override {
        std::wstring dir(MAX_PATH, L'\0');
        DWORD n = GetCurrentDirectoryW(static_cast<DWORD>(dir.size()), dir.data());
        if (n > dir.size()) {
            dir.resize(n);
            n = GetCurrentDirectoryW(n, dir.data());
        }
        dir.resize(n);
        // A drive's root keeps its backslash ("C:\"); every other folder loses it.
        while (dir.size() > 3 && (dir.back() == L'\\' || dir.back() == L'/'))
            dir.pop_back();
        return utf8(dir);
    }

  private:
    int box(const std::string &text, const wchar_t *caption, UINT flags) {
        if (beforeModal) beforeModal();
        return MessageBoxW(owner, messageText(text).c_str(), caption, flags);
    }

    std::optional<std::string> fileDialog(const kw::FileDialogOptions &options, bool save) {
        if (beforeModal) beforeModal();
        // "description|pattern|..." becomes the dialog's list of pairs, each ended by a zero.
        std::wstring filter = wide(options.filter);
        std::replace(filter.begin(), filter.end(), L'|', L'\0');
        filter.append(2, L'\0');
        std::wstring name = wide(options.fileName);
        name.resize(std::max<std::size_t>(name.size() + 1, 32768), L'\0');
        const std::wstring ext = wide(options.defaultExt);
        OPENFILENAMEW ofn{};
        ofn.lStructSize = sizeof ofn;
        ofn.hwndOwner = owner;
        ofn.lpstrFilter = filter.c_str();
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = name.data();
        ofn.nMaxFile = static_cast<DWORD>(name.size());
        // A name typed without extension gets the chosen type's, or this one while "all
        // files" is chosen.
        ofn.lpstrDefExt = ext.empty() ? nullptr : ext.c_str();
        ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
        if (!save && options.mustExist) ofn.Flags |= OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
        const BOOL ok = save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn);
        if (!ok) return std::nullopt;
        return utf8(std::wstring(name.c_str()));
    }
};

// --- the top view ----------------------------------------------------------------------

Gdiplus::Color gdiColor(kw::Rgb c, BYTE alpha = 255) {
    return Gdiplus::Color(alpha, c.r, c.g, c.b);
}

kw::Rgb mix(kw::Rgb a, kw::Rgb b, double t) {
    auto ch = [t](std::uint8_t x, std::uint8_t y) {
        return static_cast<std::uint8_t>(std::lround(x + (y - x) * t));
    };
    return {ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b)};
}

// The live top view: the newest picture, fitted into the pane, with the view layer's
// arrows and labels; "berechne …" while a newer one is computed.
class TopView {
  public:
    HWND hwnd = nullptr;
    HFONT font = nullptr;
    HFONT messageFont = nullptr;

    explicit TopView(HWND notify)
        : worker_([notify] { PostMessageW(notify, kMsgPreviewReady, 0, 0); },
                  [](const kw::CrossingInputs &in, const std::stop_token &stop) {
                      return kw::windowPreview(in, stop);
                  }) {
        frame_.geometry = kw::buildPreviewGeometry(frame_.result);
    }

    void request(const kw::CrossingInputs &in) {
        worker_.request(in);
        computing_ = true;
        invalidate();
    }
    void show(kw::PreviewResult result) {
        worker_.cancel();
        kw::PreviewFrame frame;
        frame.geometry = kw::buildPreviewGeometry(result);
        frame.result = std::move(result);
        put(std::move(frame));
    }
    // The worker's post: its frame, when it is still the newest.
    void takeFinished() {
        if (auto frame = worker_.take()) put(std::move(*frame));
    }
    bool waitForFirst(int ms) {
        if (!worker_.waitUntilFinished(ms)) return false;
        takeFinished();
        return true;
    }
    const kw::PreviewResult &result() const { return frame_.result; }
    std::function<void(const kw::PreviewResult &)> onShown;

    void paint(HDC dc) {
        RECT rc;
        GetClientRect(hwnd, &rc);
        const int w = std::max<int>(1, rc.right), h = std::max<int>(1, rc.bottom);
        if (fitted_) fit(w, h);
        Gdiplus::Bitmap bitmap(w, h, PixelFormat32bppRGB);
        {
            Gdiplus::Graphics g(&bitmap);
            g.Clear(gdiColor(kw::kPalette.background));
            g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
            if (frame_.result.hasPicture) {
                paintPicture(g);
                paintConnectors(g);
                paintArrows(g);
            }
            paintLabels(g, w, h);
        }
        Gdiplus::Graphics screen(dc);
        screen.DrawImage(&bitmap, 0, 0);
    }

    // The mouse: the wheel zooms about the cursor, dragging moves the picture, a double
    // click brings the whole crossing back into view (and keeps it there across new
    // pictures and sizes until the next zoom or move).
    void wheel(double steps, POINT at) {
        if (steps == 0) return;
        const double newScale = std::clamp(scale_ * std::pow(1.2, steps), 1e-6, 1e7);
        const double applied = newScale / scale_;
        offsetX_ = at.x - (at.x - offsetX_) * applied;
        offsetY_ = at.y - (at.y - offsetY_) * applied;
        scale_ = newScale;
        fitted_ = false;
        invalidate();
    }
    void drag(POINT from, POINT to) {
        offsetX_ += to.x - from.x;
        offsetY_ += to.y - from.y;
        fitted_ = false;
        invalidate();
    }
    void fitToView() {
        fitted_ = true;
        invalidate();
    }

  private:
    void invalidate() {
        if (hwnd) InvalidateRect(hwnd, nullptr, FALSE);
    }
    void put(kw::PreviewFrame frame) {
        worker_.dispose(std::exchange(frame_, std::move(frame)));
        computing_ = worker_.busy();
        invalidate();
        if (onShown) onShown(frame_.result);
    }

    kw::TextMeasure measure() const {
        kw::TextMeasure m;
        auto fontOf = [this](kw::LabelFont f) { return f == kw::LabelFont::Message ? messageFont : font; };
        m.lineSize = [this, fontOf](const std::string &text, kw::LabelFont f) {
            HDC dc = GetDC(hwnd);
            HGDIOBJ old = SelectObject(dc, fontOf(f));
            const std::wstring t = wide(text);
            SIZE s{};
            GetTextExtentPoint32W(dc, t.c_str(), static_cast<int>(t.size()), &s);
            SelectObject(dc, old);
            ReleaseDC(hwnd, dc);
            return kw::WidgetRect{0, 0, static_cast<double>(s.cx), static_cast<double>(s.cy)};
        };
        m.wrapped = [this, fontOf](const kw::WidgetRect &area, const std::string &text, kw::LabelFont f,
                                   bool centred) {
            HDC dc = GetDC(hwnd);
            HGDIOBJ old = SelectObject(dc, fontOf(f));
            const std::wstring t = wide(text);
            RECT r{static_cast<LONG>(area.x), static_cast<LONG>(area.y), static_cast<LONG>(area.right()),
                   static_cast<LONG>(area.bottom())};
            DrawTextW(dc, t.c_str(), static_cast<int>(t.size()), &r,
                      DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | (centred ? DT_CENTER : DT_LEFT));
            SelectObject(dc, old);
            ReleaseDC(hwnd, dc);
            const double rw = r.right - r.left, rh = r.bottom - r.top;
            if (!centred) return kw::WidgetRect{area.x, area.y, rw, rh};
            return kw::WidgetRect{area.x + (area.w - rw) / 2, area.y + (area.h - rh) / 2, rw, rh};
        };
        m.lineSpacing = [this, fontOf](kw::LabelFont f) {
            HDC dc = GetDC(hwnd);
            HGDIOBJ old = SelectObject(dc, fontOf(f));
            TEXTMETRICW tm{};
            GetTextMetricsW(dc, &tm);
            SelectObject(dc, old);
            ReleaseDC(hwnd, dc);
            return static_cast<double>(tm.tmHeight + tm.tmExternalLeading);
        };
        return m;
    }

    // The whole crossing in view, below the notes.
    void fit(int w, int h) {
        if (!frame_.result.hasPicture) return;
        const auto &b = frame_.result.bounds;
        const double margin = std::min({52.0, w / 5.0, h / 5.0});
        double top = margin;
        if (!frame_.geometry.notesText.empty())
            top = std::min(h / 2.0, kw::previewNotesRect(
                                        frame_.geometry.notesText,
                                        {0, 0, static_cast<double>(w), static_cast<double>(h)}, h, measure())
                                            .bottom() +
                                        3 + margin);
        const double dx = std::max(b.maxX - b.minX, 1e-6), dz = std::max(b.maxZ - b.minZ, 1e-6);
        scale_ = std::max(1e-9, std::min((w - 2 * margin) / dx, (h - top - margin) / dz));
        offsetX_ = w / 2.0 - (b.minX + b.maxX) / 2 * scale_;
        offsetY_ = (top + h - margin) / 2 - (b.minZ + b.maxZ) / 2 * scale_;
    }

    std::vector<Gdiplus::PointF> points(const kw::PreviewPolygon &poly) const {
        std::vector<Gdiplus::PointF> out;
        out.reserve(poly.size());
        for (const kw::PreviewPoint &p : poly)
            out.emplace_back(static_cast<Gdiplus::REAL>(p.x * scale_ + offsetX_),
                             static_cast<Gdiplus::REAL>(p.z * scale_ + offsetY_));
        return out;
    }

    void fill(Gdiplus::Graphics &g, const std::vector<kw::PreviewPolygon> &polygons,
              const kw::PreviewPolygon &triangles, kw::Rgb colour) const {
        Gdiplus::SolidBrush brush(gdiColor(colour));
        for (const kw::PreviewPolygon &poly : polygons) {
            const auto pts = points(poly);
            if (pts.size() >= 3)
                g.FillPolygon(&brush, pts.data(), static_cast<INT>(pts.size()), Gdiplus::FillModeWinding);
        }
        const auto tri = points(triangles);
        for (std::size_t i = 0; i + 2 < tri.size(); i += 3)
            g.FillPolygon(&brush, tri.data() + i, 3);
    }

    void paintPicture(Gdiplus::Graphics &g) const {
        const kw::PreviewGeometry &geo = frame_.geometry;
        const kw::PreviewPolygons *level = geo.levelFor(scale_);
        if (!level) return;
        fill(g, level->road, geo.roadTriangles, kw::kPalette.road);
        for (std::size_t s = 0; s < kw::PreviewGeometry::kVergeShades; ++s)
            fill(g, level->verge[s], geo.vergeTriangles[s],
                 mix(kw::kPalette.vergeLow, kw::kPalette.vergeHigh,
                     (static_cast<double>(s) + 0.5) / kw::PreviewGeometry::kVergeShades));
        // Last, so that a fold shows even where it lies over the road or other bands.
        fill(g, {}, geo.downTriangles, kw::kPalette.warning);
        if (level->subdivisionLine.size() >= 2) {
            Gdiplus::Pen pen(gdiColor(kw::kPalette.subdivision), 1.0F);
            pen.SetDashStyle(Gdiplus::DashStyleDash);
            const auto pts = points(level->subdivisionLine);
            g.DrawPolygon(&pen, pts.data(), static_cast<INT>(pts.size()));
        }
        if (level->outline.size() >= 2) {
            Gdiplus::Pen pen(gdiColor(kw::kPalette.outline), 1.5F);
            const auto pts = points(level->outline);
            g.DrawPolygon(&pen, pts.data(), static_cast<INT>(pts.size()));
        }
    }

    // The splines' connectors over the road, each with a head that points the way of travel.
    void paintConnectors(Gdiplus::Graphics &g) const {
        const kw::PreviewGeometry &geo = frame_.geometry;
        Gdiplus::Pen pen(gdiColor(kw::kPalette.connector), 1.5F);
        pen.SetLineJoin(Gdiplus::LineJoinRound);
        for (const kw::PreviewPolygon &line : geo.connectors) {
            const auto pts = points(line);
            if (pts.size() >= 2) g.DrawLines(&pen, pts.data(), static_cast<INT>(pts.size()));
        }
        Gdiplus::SolidBrush fill(gdiColor(kw::kPalette.connector));
        Gdiplus::Pen edge(gdiColor(kw::kPalette.outline), 1.0F);
        for (const kw::PreviewHeading &h : geo.connectorHeadings) {
            // Screen y grows with z.
            const kw::ArrowHead head = kw::centredArrowHead(
                {h.at.x * scale_ + offsetX_, h.at.z * scale_ + offsetY_}, h.dirX, h.dirZ);
            const Gdiplus::PointF tri[] = {pointOf(head.tip), pointOf(head.left), pointOf(head.right)};
            g.FillPolygon(&fill, tri, 3);
            g.DrawPolygon(&edge, tri, 3);
        }
    }

    static Gdiplus::PointF pointOf(kw::WidgetPoint p) {
        return {static_cast<Gdiplus::REAL>(p.x), static_cast<Gdiplus::REAL>(p.y)};
    }

    std::vector<kw::ArrowMark> arrows() const {
        std::vector<kw::ArrowMark> out;
        for (const auto &e : frame_.result.ends)
            out.push_back(kw::topViewArrow(e.branch, {e.x * scale_ + offsetX_, e.z * scale_ + offsetY_},
                                           e.dirX, e.dirZ));
        return out;
    }

    void paintArrows(Gdiplus::Graphics &g) const {
        Gdiplus::Pen pen(gdiColor(kw::kPalette.arrow), 2.0F);
        pen.SetStartCap(Gdiplus::LineCapRound);
        pen.SetEndCap(Gdiplus::LineCapRound);
        Gdiplus::SolidBrush brush(gdiColor(kw::kPalette.arrow));
        for (const kw::ArrowMark &a : arrows()) {
            g.DrawLine(&pen, pointOf(a.from), pointOf(a.tip));
            const Gdiplus::PointF head[] = {pointOf(a.tip), pointOf(a.headLeft), pointOf(a.headRight)};
            g.FillPolygon(&brush, head, 3);
        }
    }

    void paintLabels(Gdiplus::Graphics &g, int w, int h) const {
        kw::PreviewLabelScene scene;
        scene.width = w;
        scene.height = h;
        scene.scale = scale_;
        scene.hasPicture = frame_.result.hasPicture;
        scene.computing = computing_;
        scene.message = frame_.result.message;
        scene.notes = frame_.geometry.notesText;
        if (scene.hasPicture) scene.arrows = arrows();
        HDC dc = GetDC(hwnd);
        Gdiplus::Font normal(dc, font);
        Gdiplus::Font large(dc, messageFont);
        ReleaseDC(hwnd, dc);
        Gdiplus::StringFormat centred;
        centred.SetAlignment(Gdiplus::StringAlignmentCenter);
        centred.SetLineAlignment(Gdiplus::StringAlignmentCenter);
        Gdiplus::SolidBrush text(gdiColor(kw::kPalette.text));
        for (const kw::PreviewLabel &l : kw::placePreviewLabels(scene, measure())) {
            const std::wstring t = wide(l.text);
            const Gdiplus::RectF r(static_cast<Gdiplus::REAL>(l.rect.x), static_cast<Gdiplus::REAL>(l.rect.y),
                                   static_cast<Gdiplus::REAL>(l.rect.w),
                                   static_cast<Gdiplus::REAL>(l.rect.h));
            switch (l.kind) {
            case kw::PreviewLabel::Kind::Branch: {
                const double cx = l.rect.center().x, cy = l.rect.center().y;
                auto disc = [&](double radius, kw::Rgb c) {
                    Gdiplus::SolidBrush b(gdiColor(c));
                    g.FillEllipse(
                        &b, static_cast<Gdiplus::REAL>(cx - radius), static_cast<Gdiplus::REAL>(cy - radius),
                        static_cast<Gdiplus::REAL>(2 * radius), static_cast<Gdiplus::REAL>(2 * radius));
                };
                disc(kw::kBranchBadgeRadius, kw::kPalette.halo);
                disc(kw::kArrowLabelRadius, kw::kPalette.arrow);
                Gdiplus::SolidBrush white(Gdiplus::Color(255, 255, 255, 255));
                g.DrawString(t.c_str(), static_cast<INT>(t.size()), &normal, r, &centred, &white);
                break;
            }
            case kw::PreviewLabel::Kind::ScaleBar: {
                const kw::ScaleBarLength bar = kw::scaleBarLength(scale_, w);
                const auto x0 = static_cast<Gdiplus::REAL>(l.rect.x + kw::kScaleBarHalo);
                const auto y0 = static_cast<Gdiplus::REAL>(l.rect.bottom() - kw::kScaleBarHalo - 1);
                const auto len =
                    static_cast<Gdiplus::REAL>(std::min(bar.pixels, l.rect.w - 2 * kw::kScaleBarHalo));
                Gdiplus::Pen pen(gdiColor(kw::kPalette.text), 2.0F);
                g.DrawLine(&pen, x0, y0, x0 + len, y0);
                g.DrawLine(&pen, x0, y0 - 5, x0, y0 + 1);
                g.DrawLine(&pen, x0 + len, y0 - 5, x0 + len, y0 + 1);
                g.DrawString(t.c_str(), static_cast<INT>(t.size()), &normal,
                             Gdiplus::PointF(x0 + len + 6, static_cast<Gdiplus::REAL>(l.rect.y)), &text);
                break;
            }
            case kw::PreviewLabel::Kind::Message:
                g.DrawString(t.c_str(), static_cast<INT>(t.size()), &large, r, &centred, &text);
                break;
            case kw::PreviewLabel::Kind::Notes:
            case kw::PreviewLabel::Kind::Busy: {
                Gdiplus::SolidBrush box(Gdiplus::Color(225, 255, 255, 255));
                g.FillRectangle(&box, r);
                const bool notes = l.kind == kw::PreviewLabel::Kind::Notes;
                Gdiplus::SolidBrush ink(gdiColor(notes ? kw::kPalette.note : kw::kPalette.text));
                if (notes) {
                    const Gdiplus::RectF inner(r.X + 4, r.Y + 3, r.Width - 8, r.Height - 6);
                    g.DrawString(t.c_str(), static_cast<INT>(t.size()), &normal, inner, nullptr, &ink);
                } else {
                    g.DrawString(t.c_str(), static_cast<INT>(t.size()), &normal, r, &centred, &ink);
                }
                break;
            }
            }
        }
    }

    kw::PreviewWorker worker_;
    kw::PreviewFrame frame_;
    bool computing_ = false;
    bool fitted_ = true;
    double scale_ = 1, offsetX_ = 0, offsetY_ = 0;
};

// --- the window ------------------------------------------------------------------------

class Window {
  public:
    Window(HINSTANCE instance, Win32Platform &platform)
        : instance_(instance), platform_(platform), form_(platform) {}

    bool create(int show) {
        hwnd_ = CreateWindowExW(0, kWindowClass, L"", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT,
                                CW_USEDEFAULT, FormSizes::kWindowWidth, FormSizes::kDefaultHeight, nullptr,
                                nullptr, instance_, this);
        if (!hwnd_) return false;
        platform_.owner = hwnd_;
        platform_.beforeModal = [this] { syncFromModel(); };
        dpi_ = dpiOf(hwnd_);
        makeFonts();
        build();
        forward([this] { form_.FormCreate(); });
        restoreSize();
        keepOnScreen();
        // The first picture is there when the window first shows, unless it takes long.
        try {
            topView_->request(kw::previewInputs(form_));
            topView_->waitForFirst(2000);
        } catch (const std::exception &) {
            schedulePreview();
        }
        ShowWindow(hwnd_, show);
        UpdateWindow(hwnd_);
        // The first control in tab order has the keyboard at start.
        focusBeforeDeactivation_ = GetNextDlgTabItem(hwnd_, nullptr, FALSE);
        SetFocus(focusBeforeDeactivation_);
        lastFocus_ = GetFocus();
        return true;
    }

    HWND hwnd() const { return hwnd_; }

    static LRESULT CALLBACK proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
        if (msg == WM_NCCREATE) {
            auto *self = static_cast<Window *>(reinterpret_cast<CREATESTRUCTW *>(lp)->lpCreateParams);
            SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
            self->hwnd_ = h;
        }
        auto *self = reinterpret_cast<Window *>(GetWindowLongPtrW(h, GWLP_USERDATA));
        return self ? self->handle(msg, wp, lp) : DefWindowProcW(h, msg, wp, lp);
    }

    static inline POINT dragFrom_{};

    static LRESULT CALLBACK previewProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
        auto *view = reinterpret_cast<TopView *>(GetWindowLongPtrW(h, GWLP_USERDATA));
        switch (msg) {
        case WM_ERASEBKGND:
            return 1;
        case WM_LBUTTONDOWN:
        case WM_MBUTTONDOWN:
            SetCapture(h);
            dragFrom_ = {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            SetCursor(LoadCursorW(nullptr, IDC_SIZEALL));
            return 0;
        case WM_MOUSEMOVE:
            if (GetCapture() == h && view) {
                const POINT to{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
                view->drag(dragFrom_, to);
                dragFrom_ = to;
            }
            return 0;
        case WM_LBUTTONUP:
        case WM_MBUTTONUP:
            if (GetCapture() == h) ReleaseCapture();
            return 0;
        case WM_LBUTTONDBLCLK:
            if (view) view->fitToView();
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(h, &ps);
            if (view) view->paint(dc);
            EndPaint(h, &ps);
            return 0;
        }
        default:
            return DefWindowProcW(h, msg, wp, lp);
        }
    }

    // Called for every message of the thread after it has been dispatched: a change of the
    // keyboard focus inside the window runs the exit reactions, before the control that got
    // the focus by a mouse press sees the release.
    void afterMessage() {
        HWND now = GetFocus();
        if (now == lastFocus_) return;
        HWND old = std::exchange(lastFocus_, now);
        if (syncing_ || !old || !now || GetAncestor(old, GA_ROOT) != hwnd_ ||
            GetAncestor(now, GA_ROOT) != hwnd_)
            return;
        focusChanged(old, now);
    }

    bool dialogMessage(MSG &msg) { return IsDialogMessageW(hwnd_, &msg) != 0; }

  private:
    struct Bound {
        kw::Control *control;
        HWND hwnd;
        FormItem::Kind kind;
    };

    int px(double formPixels) const { return static_cast<int>(std::lround(formPixels * dpi_ / 96.0)); }
    int unscaled(int pixels) const { return static_cast<int>(std::lround(pixels * 96.0 / dpi_)); }

    void makeFonts() {
        auto face = [this](int points, bool bold) {
            return CreateFontW(-MulDiv(points, static_cast<int>(dpi_), 72), 0, 0, 0,
                               bold ? FW_BOLD : FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, CLEARTYPE_QUALITY,
                               0, L"Segoe UI");
        };
        for (HFONT f : {font_, largeFont_, boldFont_, messageFont_})
            if (f) DeleteObject(f);
        font_ = face(FormSizes::kFormPoints, false);
        largeFont_ = face(FormSizes::kLargePoints, false);
        boldFont_ = face(FormSizes::kFormPoints, true);
        messageFont_ =
            CreateFontW(-MulDiv(FormSizes::kFormPoints * 12, static_cast<int>(dpi_), 720), 0, 0, 0, FW_NORMAL,
                        0, 0, 0, DEFAULT_CHARSET, 0, 0, CLEARTYPE_QUALITY, 0, L"Segoe UI");
    }

    HFONT fontFor(const FormItem &item) const {
        if (item.kind == FormItem::Kind::Heading) return boldFont_;
        return item.pointSize == FormSizes::kLargePoints ? largeFont_ : font_;
    }

    // The controls, created in the layout table's order: that is their tab order.
    void build() {
        items_ = kw::formLayout(form_);
        for (std::size_t i = 0; i < items_.size(); ++i)
            create(i);
        preview_ = CreateWindowExW(WS_EX_CLIENTEDGE, kPreviewClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10,
                                   hwnd_, nullptr, instance_, nullptr);
        topView_ = std::make_unique<TopView>(hwnd_);
        topView_->hwnd = preview_;
        topView_->font = font_;
        topView_->messageFont = messageFont_;
        SetWindowLongPtrW(preview_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(topView_.get()));
        setToolTip(preview_, kw::kPreviewToolTip);
        // While an angle is typed, the closing angle shows the value of the picture on screen.
        topView_->onShown = [this](const kw::PreviewResult &r) {
            if (!r.closingAngle) return;
            if (HWND h = hwndFor(form_.lblAWinkel1))
                SetWindowTextW(
                    h, wide(kw::FormatGeneral(*r.closingAngle, form_.runInputs().decimalSeparator)).c_str());
        };
        memo_ = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                                WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE |
                                    ES_AUTOVSCROLL | ES_WANTRETURN | ES_NOHIDESEL,
                                0, 0, 10, 10, hwnd_, nullptr, instance_, nullptr);
        SendMessageW(memo_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
        SetWindowSubclass(memo_, memoProc, 0, reinterpret_cast<DWORD_PTR>(this));
        bound_.push_back({&form_.mmoStatus, memo_, FormItem::Kind::Edit});
        layoutResizable();
    }

    // The absolute place of a row: its container's places added up.
    RECT placeOf(const FormItem &item) const {
        int x = item.rect.x, y = item.rect.y;
        for (kw::Container *c = item.parent; c;) {
            const auto it =
                std::find_if(items_.begin(), items_.end(), [c](const FormItem &i) { return i.control == c; });
            if (it == items_.end()) break;
            x += it->rect.x;
            y += it->rect.y;
            c = it->parent;
        }
        return {px(x), px(y), px(x + item.rect.w), px(y + item.rect.h)};
    }

    HWND child(DWORD exStyle, const wchar_t *cls, const std::wstring &text, DWORD style, const RECT &r) {
        return CreateWindowExW(exStyle, cls, text.c_str(), WS_CHILD | WS_VISIBLE | style, r.left, r.top,
                               r.right - r.left, r.bottom - r.top, hwnd_, nullptr, instance_, nullptr);
    }

    void create(std::size_t index) {
        const FormItem &item = items_[index];
        RECT r = placeOf(item);
        HWND h = nullptr;
        switch (item.kind) {
        case FormItem::Kind::GroupBox:
            h = child(WS_EX_TRANSPARENT, L"BUTTON", L"", BS_GROUPBOX, r);
            break;
        case FormItem::Kind::Panel:
            break; // the panel itself draws nothing; its rows show and hide with it
        case FormItem::Kind::Text:
        case FormItem::Kind::Heading: {
            h = child(0, L"STATIC", wide(item.text), SS_LEFT | SS_CENTERIMAGE | SS_NOPREFIX, r);
            SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(fontFor(item)), FALSE);
            HDC dc = GetDC(h);
            HGDIOBJ old = SelectObject(dc, fontFor(item));
            const std::wstring t = wide(item.text);
            SIZE s{};
            GetTextExtentPoint32W(dc, t.c_str(), static_cast<int>(t.size()), &s);
            SelectObject(dc, old);
            ReleaseDC(h, dc);
            SetWindowPos(h, nullptr, 0, 0, s.cx + 2, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
            texts_.push_back({item.parent, h});
            return;
        }
        case FormItem::Kind::Edit:
        case FormItem::Kind::Spin: {
            if (item.kind == FormItem::Kind::Spin) r.right -= px(16);
            h = child(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_TABSTOP | ES_AUTOHSCROLL, r);
            if (!item.toolTip.empty()) setToolTip(h, item.toolTip);
            if (!item.placeholder.empty())
                SendMessageW(h, EM_SETCUEBANNER, FALSE,
                             reinterpret_cast<LPARAM>(wide(item.placeholder).c_str()));
            if (item.kind == FormItem::Kind::Spin) {
                spinArrows_ =
                    CreateWindowExW(0, UPDOWN_CLASSW, L"", WS_CHILD | WS_VISIBLE | UDS_ARROWKEYS, r.right,
                                    r.top, px(16), r.bottom - r.top, hwnd_, nullptr, instance_, nullptr);
                SendMessageW(spinArrows_, UDM_SETRANGE32, 0, 1000);
                SendMessageW(spinArrows_, UDM_SETPOS32, 0, 500);
            }
            break;
        }
        case FormItem::Kind::Label:
            h = child(0, L"STATIC", L"", SS_LEFT | SS_CENTERIMAGE | SS_NOPREFIX, r);
            break;
        case FormItem::Kind::Check:
            h = child(0, L"BUTTON", L"", WS_TABSTOP | BS_AUTOCHECKBOX, r);
            break;
        case FormItem::Kind::Button: {
            auto *b = static_cast<kw::Button *>(item.control);
            h = child(0, L"BUTTON", L"", (b->takesFocus ? WS_TABSTOP : 0) | BS_PUSHBUTTON, r);
            // The segment buttons never take the focus, so that pressing them does not leave
            // the segment group and does not commit the editor boxes.
            if (!b->takesFocus) SetWindowSubclass(h, noFocusButtonProc, 0, reinterpret_cast<DWORD_PTR>(this));
            actions_.push_back({h, item.action});
            // The buttons without a caption show a sign for their picture; their words are
            // the tooltip's.
            if (const wchar_t *sign = pictureSign(item.picture)) SetWindowTextW(h, sign);
            if (!item.accessibleName.empty()) setToolTip(h, item.accessibleName);
            break;
        }
        }
        if (!h) return;
        SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(fontFor(item)), FALSE);
        bound_.push_back({item.control, h, item.kind});
    }

    // Shows `text` as the tooltip of `tool` (none when empty), in place of an earlier one.
    void setToolTip(HWND tool, const std::string &text) {
        if (!tips_) {
            tips_ = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                    CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr, instance_,
                                    nullptr);
            // Lines break where the text breaks them.
            SendMessageW(tips_, TTM_SETMAXTIPWIDTH, 0, px(600));
        }
        TTTOOLINFOW ti{};
        ti.cbSize = sizeof ti;
        ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        ti.hwnd = hwnd_;
        ti.uId = reinterpret_cast<UINT_PTR>(tool);
        SendMessageW(tips_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
        if (text.empty()) return;
        std::wstring &kept = tipTexts_[tool];
        kept = wide(text);
        ti.lpszText = kept.data();
        SendMessageW(tips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    }

    HWND hwndFor(const kw::Control &c) const {
        for (const Bound &b : bound_)
            if (b.control == &c) return b.hwnd;
        return nullptr;
    }
    kw::Control *controlOf(HWND h) const {
        for (const Bound &b : bound_)
            if (b.hwnd == h) return b.control;
        return nullptr;
    }

    static LRESULT CALLBACK memoProc(HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
        // The memo is a report, not a place for tab characters: Tab moves on from it.
        if (msg == WM_GETDLGCODE) {
            LRESULT code = DefSubclassProc(h, msg, wp, lp);
            const auto *m = reinterpret_cast<const MSG *>(lp);
            if (m && m->message == WM_KEYDOWN && m->wParam == VK_TAB)
                code &= ~(DLGC_WANTTAB | DLGC_WANTALLKEYS);
            return code & ~DLGC_WANTTAB;
        }
        return DefSubclassProc(h, msg, wp, lp);
    }

    static LRESULT CALLBACK noFocusButtonProc(HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR,
                                              DWORD_PTR self) {
        auto *w = reinterpret_cast<Window *>(self);
        switch (msg) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            SetCapture(h);
            SendMessageW(h, BM_SETSTATE, TRUE, 0);
            return 0;
        case WM_LBUTTONUP:
            if (GetCapture() == h) {
                ReleaseCapture();
                SendMessageW(h, BM_SETSTATE, FALSE, 0);
                RECT r;
                GetClientRect(h, &r);
                const POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
                if (PtInRect(&r, p)) w->click(h);
            }
            return 0;
        default:
            return DefSubclassProc(h, msg, wp, lp);
        }
    }

    void click(HWND h) {
        for (const auto &[button, action] : actions_)
            if (button == h) {
                memoToModel();
                forward(action);
                return;
            }
    }

    LRESULT handle(UINT msg, WPARAM wp, LPARAM lp) {
        switch (msg) {
        case WM_COMMAND:
            command(reinterpret_cast<HWND>(lp), HIWORD(wp));
            return 0;
        case WM_NOTIFY: {
            const auto *hdr = reinterpret_cast<const NMHDR *>(lp);
            if (hdr->hwndFrom == spinArrows_ && hdr->code == UDN_DELTAPOS) {
                const int steps = reinterpret_cast<const NMUPDOWN *>(lp)->iDelta;
                // The arrows step from the value as it reads now and stay within the bounds
                // (equal bounds enforce nothing).
                forward([&] {
                    kw::SpinEdit &s = form_.sedRandNr;
                    int v = s.value() + steps;
                    if (s.minValue != s.maxValue) v = std::clamp(v, s.minValue, s.maxValue);
                    s.setValue(v);
                });
                return 1; // the arrows keep no position of their own
            }
            return 0;
        }
        case WM_TIMER:
            if (wp == kDebounceTimer) {
                KillTimer(hwnd_, kDebounceTimer);
                runPreview();
            }
            return 0;
        case kMsgPreviewReady:
            topView_->takeFinished();
            return 0;
        case WM_SIZE:
            // The size a restored window has is the one kept; maximised or minimised, the
            // window comes back to it.
            if (wp == SIZE_RESTORED && !syncing_) {
                form_.Width = unscaled(LOWORD(lp));
                form_.Height = unscaled(HIWORD(lp));
            }
            layoutResizable();
            return 0;
        case WM_MOVE:
            if (!syncing_ && !IsIconic(hwnd_)) {
                RECT r;
                GetWindowRect(hwnd_, &r);
                form_.Left = r.left;
                form_.Top = r.top;
            }
            return 0;
        case WM_GETMINMAXINFO: {
            auto *mm = reinterpret_cast<MINMAXINFO *>(lp);
            RECT r{0, 0, px(FormSizes::kMinWidth), px(FormSizes::kDefaultHeight)};
            adjustWindowRect(r, dpi_ ? dpi_ : 96);
            mm->ptMinTrackSize = {r.right - r.left, r.bottom - r.top};
            return 0;
        }
        case WM_DPICHANGED: {
            dpi_ = HIWORD(wp);
            const auto *r = reinterpret_cast<const RECT *>(lp);
            relayout();
            SetWindowPos(hwnd_, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_MOUSEWHEEL: {
            // The wheel goes to the control with the focus and on to the window; the top
            // view, which never takes the focus, takes it while the cursor is over it.
            POINT at{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            RECT r;
            GetWindowRect(preview_, &r);
            if (!PtInRect(&r, at)) break;
            ScreenToClient(preview_, &at);
            topView_->wheel(GET_WHEEL_DELTA_WPARAM(wp) / 120.0, at);
            return 0;
        }
        case WM_CTLCOLOREDIT:
            if (unreadable_.count(reinterpret_cast<HWND>(lp)) != 0) {
                const kw::Rgb c = kw::kUnreadableBoxColour;
                SetBkColor(reinterpret_cast<HDC>(wp), RGB(c.r, c.g, c.b));
                if (!unreadableBrush_) unreadableBrush_ = CreateSolidBrush(RGB(c.r, c.g, c.b));
                return reinterpret_cast<LRESULT>(unreadableBrush_);
            }
            break;
        case WM_CTLCOLORSTATIC:
            if (reinterpret_cast<HWND>(lp) == hwndFor(form_.lblAWinkel1)) {
                // The closing angle stands out as a value, not a field name.
                SetBkColor(reinterpret_cast<HDC>(wp), GetSysColor(COLOR_WINDOW));
                return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
            }
            break;
        case WM_ACTIVATE:
            // A window that is no dialog keeps its own focus: back from a dialog or another
            // program, the control that had the keyboard has it again.
            if (LOWORD(wp) == WA_INACTIVE) {
                HWND f = GetFocus();
                if (f && IsChild(hwnd_, f)) focusBeforeDeactivation_ = f;
            } else if (focusBeforeDeactivation_ && IsWindow(focusBeforeDeactivation_)) {
                SetFocus(focusBeforeDeactivation_);
            }
            return 0;
        case WM_CLOSE:
            if (closeWithoutAsking_ || closeQuery()) DestroyWindow(hwnd_);
            return 0;
        case WM_QUERYENDSESSION:
            // Windows asks before a log-off or shut-down, and the window may show its boxes:
            // as on a close request, "no" keeps the session.
            if (!closeQuery()) return FALSE;
            closeWithoutAsking_ = true;
            return TRUE;
        case WM_ENDSESSION:
            if (wp) {
                // Asked without a chance to answer (a forced end): written without boxes.
                if (!closeWithoutAsking_) form_.saveSettingsQuietly();
                closeWithoutAsking_ = true;
            } else {
                closeWithoutAsking_ = false; // the session goes on
            }
            return 0;
        case WM_DESTROY:
            KillTimer(hwnd_, kDebounceTimer);
            PostQuitMessage(0);
            return 0;
        default:
            break;
        }
        return DefWindowProcW(hwnd_, msg, wp, lp);
    }

    void command(HWND from, UINT code) {
        if (syncing_ || !from) return;
        if (from == memo_) {
            if (code == EN_CHANGE) memoToModel();
            return;
        }
        kw::Control *c = controlOf(from);
        if (!c) return;
        if (code == EN_CHANGE) {
            std::wstring text = windowText(from);
            // Every text ends up in an ISO-8859-1 file: a character it cannot hold is refused.
            if (std::any_of(text.begin(), text.end(), [](wchar_t ch) { return ch > 0xFF; })) {
                MessageBeep(MB_ICONWARNING);
                syncing_ = true;
                SetWindowTextW(from, wide(c == &form_.sedRandNr ? form_.sedRandNr.text()
                                                                : static_cast<kw::Edit *>(c)->text)
                                         .c_str());
                syncing_ = false;
                return;
            }
            if (c == &form_.sedRandNr) {
                forward([&] { form_.sedRandNr.setText(utf8(text)); });
            } else {
                static_cast<kw::Edit *>(c)->text = utf8(text);
                schedulePreview();
            }
            return;
        }
        if (code != BN_CLICKED) return;
        for (const Bound &b : bound_)
            if (b.hwnd == from && b.kind == FormItem::Kind::Check) {
                auto *check = static_cast<kw::CheckBox *>(c);
                const bool checked = SendMessageW(from, BM_GETCHECK, 0, 0) == BST_CHECKED;
                // A click sets the state inside the event boundary; the form's check box runs
                // its reaction once for the change.
                forward([&] { check->setChecked(checked); });
                return;
            }
        click(from);
    }

    // The focus moved inside the window: the control that lost it runs its exit reaction,
    // and when the focus left the segment group, so does the group, in this order.
    void focusChanged(HWND old, HWND now) {
        auto inGroup = [this](HWND h) {
            const kw::Control *c = controlOf(h);
            return c && c->parent() == &form_.gborRTex;
        };
        if (const auto exit = form_.focusExit(controlOf(old), inGroup(old) && !inGroup(now))) forward(exit);
    }

    bool closeQuery() {
        bool mayClose = false;
        forward([&] { mayClose = form_.FormCloseQuery(); });
        return mayClose;
    }

    void forward(const std::function<void()> &handler) {
        form_.handle(handler);
        syncFromModel();
        schedulePreview();
    }

    void schedulePreview() {
        markUnreadableBoxes();
        if (topView_) SetTimer(hwnd_, kDebounceTimer, kDebounceMs, nullptr);
    }

    // Every box whose number a run could not read is marked, hidden ones too, so that it is
    // marked when it shows again; its tooltip names the error.
    void markUnreadableBoxes() {
        std::map<HWND, std::string> now;
        for (const kw::UnreadableBox &b : kw::unreadableBoxes(form_))
            if (HWND h = hwndFor(*b.box)) now[h] = b.error;
        if (now == unreadable_) return;
        for (const auto &[h, error] : now)
            if (unreadable_.count(h) == 0 || unreadable_[h] != error) {
                setToolTip(h, error);
                InvalidateRect(h, nullptr, TRUE);
            }
        for (const auto &[h, error] : unreadable_)
            if (now.count(h) == 0) {
                setToolTip(h, tableToolTip(h));
                InvalidateRect(h, nullptr, TRUE);
            }
        unreadable_ = std::move(now);
    }

    std::string tableToolTip(HWND h) const {
        const kw::Control *c = controlOf(h);
        for (const FormItem &item : items_)
            if (item.control == c) return item.toolTip;
        return {};
    }

    void runPreview() {
        kw::CrossingInputs in;
        try {
            in = kw::previewInputs(form_);
        } catch (const std::exception &e) {
            kw::PreviewResult r;
            r.message = std::string("Eingaben nicht lesbar: ") + e.what();
            topView_->show(std::move(r));
            return;
        }
        topView_->request(in);
    }

    void memoToModel() {
        if (syncing_) return;
        const std::wstring text = windowText(memo_);
        kw::Memo &m = form_.mmoStatus;
        m.lines.clear();
        std::size_t pos = 0;
        while (!text.empty() && pos <= text.size()) {
            const std::size_t end = std::min(text.find(L"\r\n", pos), text.size());
            m.lines.push_back(utf8(text.substr(pos, end - pos)));
            pos = end + 2;
        }
        DWORD a = 0, b = 0;
        SendMessageW(memo_, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
        m.selStart = static_cast<int>(a);
        m.selLength = static_cast<int>(b - a);
    }

    void syncFromModel() {
        syncing_ = true;
        setWindowTextIfChanged(hwnd_, wide(form_.Caption));
        RECT wr;
        GetWindowRect(hwnd_, &wr);
        if (wr.left != form_.Left || wr.top != form_.Top)
            SetWindowPos(hwnd_, nullptr, form_.Left, form_.Top, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        for (const Bound &b : bound_) {
            kw::Control *c = b.control;
            switch (b.kind) {
            case FormItem::Kind::GroupBox:
                setWindowTextIfChanged(b.hwnd, wide(static_cast<kw::Container *>(c)->caption));
                break;
            case FormItem::Kind::Edit:
                if (c != &form_.mmoStatus)
                    setWindowTextIfChanged(b.hwnd, wide(static_cast<kw::Edit *>(c)->text));
                break;
            case FormItem::Kind::Spin:
                setWindowTextIfChanged(b.hwnd, wide(form_.sedRandNr.text()));
                break;
            case FormItem::Kind::Label:
                // The closing angle may show the picture's newer value; the form's caption
                // replaces it only when the caption itself changes.
                if (c == &form_.lblAWinkel1) {
                    if (static_cast<kw::Label *>(c)->caption == closingCaption_) break;
                    closingCaption_ = static_cast<kw::Label *>(c)->caption;
                }
                setWindowTextIfChanged(b.hwnd, wide(static_cast<kw::Label *>(c)->caption));
                break;
            case FormItem::Kind::Check: {
                auto *check = static_cast<kw::CheckBox *>(c);
                setWindowTextIfChanged(b.hwnd, wide(check->caption));
                SendMessageW(b.hwnd, BM_SETCHECK, check->checked() ? BST_CHECKED : BST_UNCHECKED, 0);
                break;
            }
            case FormItem::Kind::Button: {
                const std::string &caption = static_cast<kw::Button *>(c)->caption;
                if (!caption.empty()) setWindowTextIfChanged(b.hwnd, wide(caption));
                break;
            }
            default:
                break;
            }
        }
        syncMemo();
        // What the user gets: a control is seen while it and every container around it are
        // visible, and usable while it and they are enabled.
        for (const Bound &b : bound_) {
            EnableWindow(b.hwnd, b.control->usable());
            ShowWindow(b.hwnd, b.control->showing() ? SW_SHOWNA : SW_HIDE);
        }
        for (const auto &[parent, h] : texts_)
            ShowWindow(h, !parent || parent->showing() ? SW_SHOWNA : SW_HIDE);
        if (spinArrows_) {
            ShowWindow(spinArrows_, form_.sedRandNr.showing() ? SW_SHOWNA : SW_HIDE);
            EnableWindow(spinArrows_, form_.sedRandNr.usable());
        }
        syncing_ = false;
        if (kw::Control *target = std::exchange(form_.focusRequest, nullptr)) {
            if (HWND h = hwndFor(*target)) {
                SetFocus(h);
                lastFocus_ = GetFocus();
            }
            syncMemo();
        }
    }

    void syncMemo() {
        const bool was = std::exchange(syncing_, true);
        const kw::Memo &m = form_.mmoStatus;
        std::string text;
        for (std::size_t i = 0; i < m.lines.size(); ++i)
            text += (i ? "\r\n" : "") + m.lines[i];
        setWindowTextIfChanged(memo_, wide(text));
        // The memo's caret counts every line break as two characters, as the edit control does.
        SendMessageW(memo_, EM_SETSEL, static_cast<WPARAM>(m.selStart),
                     static_cast<LPARAM>(m.selStart + m.selLength));
        SendMessageW(memo_, EM_SCROLLCARET, 0, 0);
        syncing_ = was;
    }

    // The preview right of the inputs and the memo along the whole bottom edge take what
    // the window has beyond the form.
    void layoutResizable() {
        if (!memo_) return;
        RECT rc;
        GetClientRect(hwnd_, &rc);
        const int x = px(FormSizes::kFormWidth), top = px(FormSizes::kPreviewMargin);
        const int memoTop = px(kw::memoTopFor(unscaled(rc.bottom)));
        MoveWindow(preview_, x, top, std::max<int>(rc.right - x - top, 0), memoTop - 2 * top, TRUE);
        MoveWindow(memo_, 0, memoTop, rc.right, std::max<int>(rc.bottom - memoTop, 0), TRUE);
    }

    // A new DPI: every control at its scaled place, in new faces.
    void relayout() {
        makeFonts();
        std::size_t next = 0;
        for (const FormItem &item : items_) {
            if (item.kind == FormItem::Kind::Panel) continue;
            RECT r = placeOf(item);
            HWND h = nullptr;
            if (item.kind == FormItem::Kind::Text || item.kind == FormItem::Kind::Heading) {
                h = texts_[next++].second;
            } else {
                h = hwndFor(*item.control);
            }
            if (!h) continue;
            if (item.kind == FormItem::Kind::Spin) {
                r.right -= px(16);
                MoveWindow(spinArrows_, r.right, r.top, px(16), r.bottom - r.top, TRUE);
            }
            SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(fontFor(item)), FALSE);
            if (item.kind == FormItem::Kind::Text || item.kind == FormItem::Kind::Heading) {
                RECT old;
                GetWindowRect(h, &old);
                MoveWindow(h, r.left, r.top, old.right - old.left, r.bottom - r.top, TRUE);
            } else {
                MoveWindow(h, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
            }
        }
        SendMessageW(memo_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
        topView_->font = font_;
        topView_->messageFont = messageFont_;
        layoutResizable();
    }

    void sizeToClient(int w, int h) {
        RECT r{0, 0, px(w), px(h)};
        adjustWindowRect(r, dpi_);
        SetWindowPos(hwnd_, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
    }

    // The stored size, no larger than the work area of the screen the window opens on and no
    // smaller than the window's least; without one, the window's own. From here on the form
    // follows the size.
    void restoreSize() {
        int w = FormSizes::kWindowWidth, h = FormSizes::kDefaultHeight;
        if (form_.Width > 0 && form_.Height > 0) {
            MONITORINFO info{};
            info.cbSize = sizeof info;
            const POINT at{form_.Left, form_.Top};
            if (GetMonitorInfoW(MonitorFromPoint(at, MONITOR_DEFAULTTOPRIMARY), &info)) {
                RECT frame{0, 0, 0, 0};
                adjustWindowRect(frame, dpi_);
                const RECT &work = info.rcWork;
                w = std::min(form_.Width, unscaled(work.right - work.left - (frame.right - frame.left)));
                h = std::min(form_.Height, unscaled(work.bottom - work.top - (frame.bottom - frame.top)));
            }
            w = std::max(w, FormSizes::kMinWidth);
            h = std::max(h, FormSizes::kDefaultHeight);
        }
        sizeToClient(w, h);
        form_.Width = w;
        form_.Height = h;
    }

    // A stored place where the window cannot be seen becomes the nearest place on the
    // nearest screen; the form's Top and Left follow.
    void keepOnScreen() {
        std::vector<kw::ScreenRect> screens;
        EnumDisplayMonitors(
            nullptr, nullptr,
            [](HMONITOR m, HDC, LPRECT, LPARAM data) -> BOOL {
                MONITORINFO info{};
                info.cbSize = sizeof info;
                if (GetMonitorInfoW(m, &info)) {
                    const RECT &w = info.rcWork;
                    auto *list = reinterpret_cast<std::vector<kw::ScreenRect> *>(data);
                    const kw::ScreenRect s{w.left, w.top, w.right - w.left, w.bottom - w.top};
                    // The primary screen wins a tie.
                    if (info.dwFlags & MONITORINFOF_PRIMARY)
                        list->insert(list->begin(), s);
                    else
                        list->push_back(s);
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&screens));
        RECT wr;
        GetWindowRect(hwnd_, &wr);
        const kw::ScreenRect stored{form_.Left, form_.Top, wr.right - wr.left, wr.bottom - wr.top};
        const kw::ScreenRect placed = kw::placeOnScreen(stored, screens);
        form_.Left = placed.left;
        form_.Top = placed.top;
        syncFromModel();
    }

    HINSTANCE instance_;
    Win32Platform &platform_;
    kw::MainWindow form_;
    HWND hwnd_ = nullptr;
    UINT dpi_ = 96;
    HFONT font_ = nullptr, largeFont_ = nullptr, boldFont_ = nullptr, messageFont_ = nullptr;
    std::vector<FormItem> items_;
    std::vector<Bound> bound_;
    std::vector<std::pair<kw::Container *, HWND>> texts_; // static texts, with their container
    std::vector<std::pair<HWND, std::function<void()>>> actions_;
    HWND spinArrows_ = nullptr;
    HWND tips_ = nullptr;
    HBRUSH unreadableBrush_ = nullptr;
    std::map<HWND, std::wstring> tipTexts_;  // the tooltips keep pointers to their texts
    std::map<HWND, std::string> unreadable_; // boxes a run cannot read, with the error
    HWND memo_ = nullptr;
    HWND preview_ = nullptr;
    HWND lastFocus_ = nullptr;
    HWND focusBeforeDeactivation_ = nullptr;
    std::unique_ptr<TopView> topView_;
    bool syncing_ = false;
    bool closeWithoutAsking_ = false;
    std::string closingCaption_;
};

bool registerClasses(HINSTANCE instance) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = Window::proc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(kFirstIconId));
    wc.hIconSm = wc.hIcon;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kWindowClass;
    if (!RegisterClassExW(&wc)) return false;
    WNDCLASSEXW pc{};
    pc.cbSize = sizeof pc;
    pc.style = CS_DBLCLKS;
    pc.lpfnWndProc = Window::previewProc;
    pc.hInstance = instance;
    pc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    pc.lpszClassName = kPreviewClass;
    return RegisterClassExW(&pc) != 0;
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    // A killed window leaves no temporary file behind.
    kw::prepareProcessForFileReplacement();
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES | ICC_UPDOWN_CLASS};
    InitCommonControlsEx(&icc);
    Gdiplus::GdiplusStartupInput gdiplusInput;
    ULONG_PTR gdiplusToken = 0;
    Gdiplus::GdiplusStartup(&gdiplusToken, &gdiplusInput, nullptr);
    int status = 1;
    {
        Win32Platform platform;
        if (registerClasses(instance)) {
            Window window(instance, platform);
            if (window.create(show)) {
                MSG msg;
                while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
                    if (!window.dialogMessage(msg)) {
                        TranslateMessage(&msg);
                        DispatchMessageW(&msg);
                    }
                    window.afterMessage();
                }
                status = static_cast<int>(msg.wParam);
            }
        }
    }
    Gdiplus::GdiplusShutdown(gdiplusToken);
    return status;
}
