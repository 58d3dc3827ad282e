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
#include "view/GlFunctions.h"
#include "view/Messages.h"
#include "view/OrbitCamera.h"
#include "view/Palette.h"
#include "view/PreviewGeometry.h"
#include "view/PreviewLabels.h"
#include "view/PreviewSwitches.h"
#include "view/PreviewWorker.h"
#include "view/Scene3D.h"
#include "view/SceneRenderer.h"
#include "view/SceneView.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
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
constexpr wchar_t kView3DClass[] = L"KnotenwerkView3D";
constexpr wchar_t kGlClass[] = L"KnotenwerkGl"; // the hidden window that holds the OpenGL context
// The worker's picture is ready (posted to the main window).
constexpr UINT kMsgPreviewReady = WM_APP + 1;
// Quiet time after the last keystroke before the top view is recomputed.
constexpr UINT_PTR kDebounceTimer = 1;
constexpr UINT kDebounceMs = 150;
constexpr int kFirstIconId = 1;    // the .rc's icon
constexpr UINT_PTR kNo3DTipId = 1; // the window's own tooltip over the disabled 3D switch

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

// A picture's pane: its window and the faces its texts are drawn in, measured as the view
// layer's rules of placing them need.
struct Pane {
    HWND hwnd = nullptr;
    HFONT font = nullptr;
    HFONT boldFont = nullptr;
    HFONT messageFont = nullptr;

    void invalidate() const {
        if (hwnd) InvalidateRect(hwnd, nullptr, FALSE);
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
};

Gdiplus::PointF pointOf(kw::WidgetPoint p) {
    return {static_cast<Gdiplus::REAL>(p.x), static_cast<Gdiplus::REAL>(p.y)};
}
Gdiplus::RectF rectOf(const kw::WidgetRect &r) {
    return {static_cast<Gdiplus::REAL>(r.x), static_cast<Gdiplus::REAL>(r.y), static_cast<Gdiplus::REAL>(r.w),
            static_cast<Gdiplus::REAL>(r.h)};
}

// A connector's head in the connector colour, edged so that it shows on any ground.
void paintConnectorHead(Gdiplus::Graphics &g, const kw::ArrowHead &head) {
    Gdiplus::SolidBrush fill(gdiColor(kw::kPalette.connector));
    Gdiplus::Pen edge(gdiColor(kw::kPalette.outline), 1.0F);
    const Gdiplus::PointF tri[] = {pointOf(head.tip), pointOf(head.left), pointOf(head.right)};
    g.FillPolygon(&fill, tri, 3);
    g.DrawPolygon(&edge, tri, 3);
}

// A branch end's arrow: the shaft and its head.
void paintArrowShaft(Gdiplus::Graphics &g, const kw::ArrowMark &a) {
    Gdiplus::Pen pen(gdiColor(kw::kPalette.arrow), 2.0F);
    pen.SetStartCap(Gdiplus::LineCapRound);
    pen.SetEndCap(Gdiplus::LineCapRound);
    Gdiplus::SolidBrush brush(gdiColor(kw::kPalette.arrow));
    g.DrawLine(&pen, pointOf(a.from), pointOf(a.tip));
    const Gdiplus::PointF head[] = {pointOf(a.tip), pointOf(a.headLeft), pointOf(a.headRight)};
    g.FillPolygon(&brush, head, 3);
}

// A branch's number in white on its disc, centred in `r`, with a light ring around it where
// `ring`.
void paintBranchDisc(Gdiplus::Graphics &g, const kw::WidgetRect &r, const std::string &text,
                     const Gdiplus::Font &font, bool ring) {
    const kw::WidgetPoint centre = r.center();
    auto disc = [&](double radius, kw::Rgb c) {
        Gdiplus::SolidBrush b(gdiColor(c));
        g.FillEllipse(&b, static_cast<Gdiplus::REAL>(centre.x - radius),
                      static_cast<Gdiplus::REAL>(centre.y - radius), static_cast<Gdiplus::REAL>(2 * radius),
                      static_cast<Gdiplus::REAL>(2 * radius));
    };
    if (ring) disc(kw::kBranchBadgeRadius, kw::kPalette.halo);
    disc(kw::kArrowLabelRadius, kw::kPalette.arrow);
    Gdiplus::StringFormat centred;
    centred.SetAlignment(Gdiplus::StringAlignmentCenter);
    centred.SetLineAlignment(Gdiplus::StringAlignmentCenter);
    Gdiplus::SolidBrush white(Gdiplus::Color(255, 255, 255, 255));
    const std::wstring t = wide(text);
    g.DrawString(t.c_str(), static_cast<INT>(t.size()), &font, rectOf(r), &centred, &white);
}

// Text over the picture on a light box that covers `r`: the notes (top left, in the note
// colour) or the busy note (centred).
void paintNoteBox(Gdiplus::Graphics &g, const kw::WidgetRect &r, const std::string &text,
                  const Gdiplus::Font &font, bool notes) {
    const std::wstring t = wide(text);
    Gdiplus::SolidBrush box(Gdiplus::Color(225, 255, 255, 255));
    g.FillRectangle(&box, rectOf(r));
    Gdiplus::SolidBrush ink(gdiColor(notes ? kw::kPalette.note : kw::kPalette.text));
    if (notes) {
        g.DrawString(t.c_str(), static_cast<INT>(t.size()), &font, rectOf(r.adjusted(4, 3, -4, -3)), nullptr,
                     &ink);
    } else {
        Gdiplus::StringFormat centred;
        centred.SetAlignment(Gdiplus::StringAlignmentCenter);
        centred.SetLineAlignment(Gdiplus::StringAlignmentCenter);
        g.DrawString(t.c_str(), static_cast<INT>(t.size()), &font, rectOf(r), &centred, &ink);
    }
}

// A message in place of a picture, centred in `r` and wrapped at its width.
void paintMessage(Gdiplus::Graphics &g, const kw::WidgetRect &r, const std::string &text,
                  const Gdiplus::Font &font) {
    const std::wstring t = wide(text);
    Gdiplus::StringFormat centred;
    centred.SetAlignment(Gdiplus::StringAlignmentCenter);
    centred.SetLineAlignment(Gdiplus::StringAlignmentCenter);
    Gdiplus::SolidBrush ink(gdiColor(kw::kPalette.text));
    g.DrawString(t.c_str(), static_cast<INT>(t.size()), &font, rectOf(r), &centred, &ink);
}

// The live top view: the newest picture, fitted into the pane, with the view layer's
// arrows and labels; "berechne …" while a newer one is computed. Its worker also makes the
// 3D view's scenes while they are wanted.
class TopView : public Pane {
  public:
    explicit TopView(HWND notify)
        : worker_([notify] { PostMessageW(notify, kMsgPreviewReady, 0, 0); },
                  [](const kw::CrossingInputs &in, const std::stop_token &stop) {
                      return kw::windowPreview(in, stop);
                  }) {
        frame_.geometry = kw::buildPreviewGeometry(frame_.result);
    }

    void request(const kw::CrossingInputs &in) {
        lastInputs_ = in;
        requestHasScenes_ = worker_.scenesWanted();
        worker_.request(in);
        computing_ = true;
        invalidate();
    }
    void show(kw::PreviewResult result) {
        worker_.cancel();
        lastInputs_.reset();
        put(kw::frameOf(std::move(result), worker_.scenesWanted()));
    }
    // Whether pictures from now on come with the 3D view's scenes.
    void setScenesWanted(bool wanted) { worker_.setScenesWanted(wanted); }
    // The scenes of the picture shown, when it has them.
    const std::shared_ptr<const kw::SceneSet> &scenes() const { return frame_.scenes; }
    // Makes the scenes of the picture shown when it has none: a small picture's, or one
    // shown at once, here and now; a large one's by computing its inputs again on the worker.
    void ensureScenes() {
        if (frame_.scenes || (computing_ && requestHasScenes_)) return;
        if (lastInputs_ && kw::scenesNeedWorker(frame_)) {
            request(*lastInputs_);
            return;
        }
        kw::addScenes(frame_);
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
    void put(kw::PreviewFrame frame) {
        worker_.dispose(std::exchange(frame_, std::move(frame)));
        computing_ = worker_.busy();
        invalidate();
        if (onShown) onShown(frame_.result);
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
        // Screen y grows with z.
        for (const kw::PreviewHeading &h : geo.connectorHeadings)
            paintConnectorHead(g,
                               kw::centredArrowHead({h.at.x * scale_ + offsetX_, h.at.z * scale_ + offsetY_},
                                                    h.dirX, h.dirZ));
    }

    std::vector<kw::ArrowMark> arrows() const {
        std::vector<kw::ArrowMark> out;
        for (const auto &e : frame_.result.ends)
            out.push_back(kw::topViewArrow(e.branch, {e.x * scale_ + offsetX_, e.z * scale_ + offsetY_},
                                           e.dirX, e.dirZ));
        return out;
    }

    void paintArrows(Gdiplus::Graphics &g) const {
        for (const kw::ArrowMark &a : arrows())
            paintArrowShaft(g, a);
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
        for (const kw::PreviewLabel &l : kw::placePreviewLabels(scene, measure())) {
            switch (l.kind) {
            case kw::PreviewLabel::Kind::Branch:
                paintBranchDisc(g, l.rect, l.text, normal, true);
                break;
            case kw::PreviewLabel::Kind::ScaleBar: {
                const std::wstring t = wide(l.text);
                Gdiplus::SolidBrush text(gdiColor(kw::kPalette.text));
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
                paintMessage(g, l.rect, l.text, large);
                break;
            case kw::PreviewLabel::Kind::Notes:
            case kw::PreviewLabel::Kind::Busy:
                paintNoteBox(g, l.rect, l.text, normal, l.kind == kw::PreviewLabel::Kind::Notes);
                break;
            }
        }
    }

    kw::PreviewWorker worker_;
    kw::PreviewFrame frame_;
    bool computing_ = false;
    std::optional<kw::CrossingInputs> lastInputs_; // of the newest request, if it was one
    bool requestHasScenes_ = false;                // the newest request asked for scenes
    bool fitted_ = true;
    double scale_ = 1, offsetX_ = 0, offsetY_ = 0;
};

// --- the 3D view -----------------------------------------------------------------------

// WGL_ARB_create_context and WGL_ARB_create_context_profile.
constexpr int kWglContextMajorVersion = 0x2091;
constexpr int kWglContextMinorVersion = 0x2092;
constexpr int kWglContextProfileMask = 0x9126;
constexpr int kWglContextCoreProfileBit = 0x1;
using CreateContextAttribs = HGLRC(WINAPI *)(HDC, HGLRC, const int *);

// An OpenGL 3.3 core context on a hidden window of its own. The 3D view draws into a
// framebuffer object and copies the pixels into its window itself: under Wine an OpenGL
// child window stays black.
class GlContext {
  public:
    GlContext() = default;
    GlContext(const GlContext &) = delete;
    GlContext &operator=(const GlContext &) = delete;
    ~GlContext() {
        if (context_) {
            wglMakeCurrent(nullptr, nullptr);
            wglDeleteContext(context_);
        }
        if (window_) {
            ReleaseDC(window_, dc_);
            DestroyWindow(window_);
        }
    }

    // Makes the context and makes it current; the German reason when that fails. The
    // function that makes a core context is a driver's, found through a first, plain one.
    std::string create(HINSTANCE instance) {
        window_ =
            CreateWindowExW(0, kGlClass, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, instance, nullptr);
        if (!window_) return kw::msgNo3DWithoutOpenGL();
        dc_ = GetDC(window_);
        PIXELFORMATDESCRIPTOR pfd{};
        pfd.nSize = sizeof pfd;
        pfd.nVersion = 1;
        pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
        pfd.iPixelType = PFD_TYPE_RGBA;
        pfd.cColorBits = 32;
        pfd.cDepthBits = 24;
        pfd.iLayerType = PFD_MAIN_PLANE;
        const int format = ChoosePixelFormat(dc_, &pfd);
        if (format == 0 || !SetPixelFormat(dc_, format, &pfd)) return kw::msgNo3DWithoutOpenGL();
        HGLRC first = wglCreateContext(dc_);
        if (!first) return kw::msgNo3DWithoutOpenGL();
        if (!wglMakeCurrent(dc_, first)) {
            wglDeleteContext(first);
            return kw::msgNo3DContextUnusable();
        }
        const auto createAttribs = reinterpret_cast<CreateContextAttribs>(
            reinterpret_cast<void (*)()>(wglGetProcAddress("wglCreateContextAttribsARB")));
        const int attribs[] = {
            kWglContextMajorVersion,   3, kWglContextMinorVersion, 3, kWglContextProfileMask,
            kWglContextCoreProfileBit, 0};
        if (createAttribs) context_ = createAttribs(dc_, nullptr, attribs);
        const std::string offered = context_ ? std::string() : versionOfCurrent();
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(first);
        if (!context_) return kw::msgNo3DOldDriver("OpenGL", offered, "3.3");
        if (!makeCurrent()) return kw::msgNo3DContextUnusable();
        return {};
    }

    bool makeCurrent() const { return wglMakeCurrent(dc_, context_) != FALSE; }

    // wglGetProcAddress hands out what came after OpenGL 1.1 (some drivers answer a small
    // number instead of null for what it does not know); opengl32.dll itself the rest.
    void *lookup(const char *name) const {
        void *p = reinterpret_cast<void *>(wglGetProcAddress(name));
        const auto v = reinterpret_cast<std::intptr_t>(p);
        if (v >= -1 && v <= 3)
            p = reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(L"opengl32.dll"), name));
        return p;
    }

  private:
    // "major.minor" of the context that is current.
    std::string versionOfCurrent() const {
        const auto getString = reinterpret_cast<PFNGLGETSTRINGPROC>(lookup("glGetString"));
        const auto *text = getString ? reinterpret_cast<const char *>(getString(GL_VERSION)) : nullptr;
        int major = 0, minor = 0;
        if (!text || std::sscanf(text, "%d.%d", &major, &minor) != 2) return "?";
        return std::to_string(major) + "." + std::to_string(minor);
    }

    HWND window_ = nullptr;
    HDC dc_ = nullptr;
    HGLRC context_ = nullptr;
};

// The 3D view: the scenes of the picture the top view shows, drawn by the view layer's
// renderer into a framebuffer object, read back, with the arrows, the connectors' heads and
// the notes painted over them, and copied into the view's window. Left button turns, right
// or middle button moves, the wheel zooms about the point under the cursor, a double click
// fits the crossing into the view (and keeps it fitted until the next turn, move or zoom).
class View3D : public Pane {
  public:
    View3D() = default;
    View3D(const View3D &) = delete;
    View3D &operator=(const View3D &) = delete;
    ~View3D() {
        if (renderer_.ready() && gl_.makeCurrent()) {
            releaseFramebuffer();
            renderer_.release();
        }
    }

    // Makes the context, finds the functions and builds the shaders; the German reason
    // when one of them fails, and the view cannot be shown.
    std::string create(HINSTANCE instance) {
        if (std::string why = gl_.create(instance); !why.empty()) return why;
        const kw::GlProcLookup lookup = [this](const char *name) { return gl_.lookup(name); };
        std::string missing = kw::loadGlFunctions(functions_, lookup);
        if (missing.empty()) missing = kw::loadGlFunctions(frame_, lookup);
        if (!missing.empty()) return kw::msgNo3DMissingFunction(missing);
        std::string log;
        if (!renderer_.create(functions_, false, log)) {
            while (!log.empty() && std::isspace(static_cast<unsigned char>(log.back())))
                log.pop_back();
            return kw::msgNo3DShaders(log.substr(std::min(log.find_first_not_of(" \t\r\n"), log.size())));
        }
        camera_.reset();
        return {};
    }

    // Shows `result` with its scenes; keeps the camera unless it is fitted.
    void setScenes(const kw::PreviewResult &result, std::shared_ptr<const kw::SceneSet> scenes) {
        hasPicture_ = result.hasPicture && scenes;
        message_ = result.message;
        notes_.clear();
        for (const std::string &n : result.notes)
            notes_ += (notes_.empty() ? "" : "\n") + n;
        scenes_ = std::move(scenes);
        selectScene();
    }
    void setHeightScale(double scale) {
        if (scale == heightScale_ || !(scale > 0)) return;
        heightScale_ = scale;
        selectScene();
    }
    void resize(int w, int h) {
        camera_.setViewport(std::max(w, 1), std::max(h, 1));
        if (fitted_) kw::fitScene(camera_, *scene_);
    }
    void fitToView() {
        fitted_ = true;
        kw::fitScene(camera_, *scene_);
        invalidate();
    }
    // Back to the first view: from the south-east, fitted.
    void resetView() {
        camera_.setOrientation(kw::OrbitCamera::kStartAzimuthDeg, kw::OrbitCamera::kStartElevationDeg);
        fitToView();
    }

    void press(bool orbit, POINT at) {
        drag_ = orbit ? Drag::Orbit : Drag::Pan;
        dragLast_ = at;
        SetCapture(hwnd);
        SetCursor(LoadCursorW(nullptr, orbit ? IDC_SIZEALL : IDC_HAND));
    }
    void move(POINT at) {
        if (drag_ == Drag::None) return;
        const double dx = at.x - dragLast_.x, dy = at.y - dragLast_.y;
        dragLast_ = at;
        if (drag_ == Drag::Orbit)
            camera_.orbit(dx, dy);
        else
            camera_.pan(dx, dy);
        fitted_ = false;
        invalidate();
    }
    void release() {
        drag_ = Drag::None;
        if (GetCapture() == hwnd) ReleaseCapture();
    }
    void doubleClick() {
        release();
        fitToView();
    }
    void wheel(double steps, POINT at) {
        if (steps == 0 || !hasPicture_) return;
        camera_.zoomAbout(kw::scenePointUnder(*scene_, camera_, at.x, at.y),
                          std::pow(kw::kWheelZoomStep, steps));
        fitted_ = false;
        invalidate();
    }

    void paint(HDC dc) {
        RECT rc;
        GetClientRect(hwnd, &rc);
        const int w = std::max<int>(1, rc.right), h = std::max<int>(1, rc.bottom);
        if (!gl_.makeCurrent() || !bindFramebuffer(w, h)) return;
        if (uploadPending_) {
            uploadPending_ = false;
            renderer_.upload(*scene_);
        }
        frame_.Viewport(0, 0, w, h);
        renderer_.draw(camera_.viewProjection(), hasPicture_);
        pixels_.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        frame_.PixelStorei(GL_PACK_ALIGNMENT, 4);
        frame_.ReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, pixels_.data());
        // OpenGL's rows run bottom up, the bitmap's top down.
        auto row = [this, w](int y) { return pixels_.begin() + static_cast<std::ptrdiff_t>(y) * w; };
        for (int y = 0; y < h / 2; ++y)
            std::swap_ranges(row(y), row(y) + w, row(h - 1 - y));
        Gdiplus::Bitmap bitmap(w, h, w * 4, PixelFormat32bppRGB, reinterpret_cast<BYTE *>(pixels_.data()));
        {
            Gdiplus::Graphics g(&bitmap);
            paintOverlay(g, w, h);
        }
        Gdiplus::Rect all(0, 0, w, h);
        Gdiplus::BitmapData data{};
        if (bitmap.LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppRGB, &data) != Gdiplus::Ok)
            return;
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = data.Stride / 4;
        info.bmiHeader.biHeight = -h; // top down
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(w), static_cast<DWORD>(h), 0, 0, 0,
                          static_cast<UINT>(h), data.Scan0, &info, DIB_RGB_COLORS);
        bitmap.UnlockBits(&data);
    }

  private:
    enum class Drag { None, Orbit, Pan };

    void selectScene() {
        scene_ = &kw::sceneAtHeight(scenes_.get(), heightScale_);
        if (hasPicture_) {
            camera_.setScene(scene_->bounds);
            if (fitted_) kw::fitScene(camera_, *scene_);
        }
        uploadPending_ = true;
        invalidate();
    }

    // A framebuffer of w × h pixels, colour and depth, bound for drawing; made anew when the
    // size changes. No multisampling, as on Linux: a software renderer would take half again
    // as long for each frame.
    bool bindFramebuffer(int w, int h) {
        if (framebuffer_ && w == framebufferW_ && h == framebufferH_) {
            frame_.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
            return true;
        }
        releaseFramebuffer();
        frame_.GenFramebuffers(1, &framebuffer_);
        frame_.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        frame_.GenRenderbuffers(2, renderbuffers_);
        const GLenum formats[] = {GL_RGBA8, GL_DEPTH_COMPONENT24};
        const GLenum attachments[] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT};
        for (int i = 0; i < 2; ++i) {
            frame_.BindRenderbuffer(GL_RENDERBUFFER, renderbuffers_[i]);
            frame_.RenderbufferStorage(GL_RENDERBUFFER, formats[i], w, h);
            frame_.FramebufferRenderbuffer(GL_FRAMEBUFFER, attachments[i], GL_RENDERBUFFER,
                                           renderbuffers_[i]);
        }
        framebufferW_ = w;
        framebufferH_ = h;
        return frame_.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    void releaseFramebuffer() {
        if (!framebuffer_) return;
        frame_.BindFramebuffer(GL_FRAMEBUFFER, 0);
        frame_.DeleteFramebuffers(1, &framebuffer_);
        frame_.DeleteRenderbuffers(2, renderbuffers_);
        framebuffer_ = 0;
    }

    // What the renderer leaves to the window: the message in place of a picture, or the
    // connectors' heads, the arrows with their numbers and the notes.
    void paintOverlay(Gdiplus::Graphics &g, int w, int h) const {
        g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        HDC dc = GetDC(hwnd);
        Gdiplus::Font normal(dc, font);
        Gdiplus::Font bold(dc, boldFont);
        Gdiplus::Font large(dc, messageFont);
        ReleaseDC(hwnd, dc);
        if (!hasPicture_) {
            if (!message_.empty()) paintMessage(g, {16, 16, w - 32.0, h - 32.0}, message_, large);
            return;
        }
        for (const kw::ArrowHead &head : kw::sceneConnectorHeads(*scene_, camera_))
            paintConnectorHead(g, head);
        constexpr double r = kw::kArrowLabelRadius;
        for (const kw::ArrowMark &a : kw::sceneArrows(*scene_, camera_)) {
            paintArrowShaft(g, a);
            paintBranchDisc(g, {a.label.x - r, a.label.y - r, 2 * r, 2 * r}, std::to_string(a.branch), bold,
                            false);
        }
        if (notes_.empty()) return;
        const kw::WidgetRect area{12, 11, std::max(40.0, w - 24.0), std::max(20.0, h - 22.0)};
        const kw::WidgetRect used = measure().wrapped(area, notes_, kw::LabelFont::Normal, false);
        paintNoteBox(g, used.adjusted(-4, -3, 4, 3), notes_, normal, true);
    }

    GlContext gl_; // first: it goes last
    kw::GlFunctions functions_;
    kw::GlFrameFunctions frame_;
    kw::SceneRenderer renderer_;
    GLuint framebuffer_ = 0;
    GLuint renderbuffers_[2] = {};
    int framebufferW_ = 0, framebufferH_ = 0;
    std::vector<std::uint32_t> pixels_;

    bool hasPicture_ = false;
    std::string message_, notes_;
    std::shared_ptr<const kw::SceneSet> scenes_;
    const kw::Scene3D *scene_ = &kw::sceneAtHeight(nullptr, 1);
    double heightScale_ = 1;
    bool uploadPending_ = true;
    kw::OrbitCamera camera_;
    bool fitted_ = true;
    Drag drag_ = Drag::None;
    POINT dragLast_{};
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

    static LRESULT CALLBACK view3DProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
        auto *view = reinterpret_cast<View3D *>(GetWindowLongPtrW(h, GWLP_USERDATA));
        if (msg == WM_ERASEBKGND) return 1;
        if (!view) return DefWindowProcW(h, msg, wp, lp);
        const POINT at{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        switch (msg) {
        case WM_LBUTTONDOWN:
            view->press(true, at);
            return 0;
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
            view->press(false, at);
            return 0;
        case WM_MOUSEMOVE:
            // A button let go where the window did not hear it (outside, or while another
            // window had the mouse) ends the drag.
            if ((wp & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) == 0) view->release();
            view->move(at);
            return 0;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
            view->release();
            return 0;
        case WM_LBUTTONDBLCLK:
            view->doubleClick();
            return 0;
        case WM_SIZE:
            view->resize(LOWORD(lp), HIWORD(lp));
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(h, &ps);
            view->paint(dc);
            EndPaint(h, &ps);
            return 0;
        }
        default:
            return DefWindowProcW(h, msg, wp, lp);
        }
    }

    // The window's one key of its own, wherever the focus is in it: Ctrl+0 brings the 3D view
    // back to its first view.
    bool shortcut(const MSG &msg) {
        if (msg.message != WM_KEYDOWN || msg.wParam != '0' || GetKeyState(VK_CONTROL) >= 0 ||
            GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_MENU) < 0 || !msg.hwnd ||
            GetAncestor(msg.hwnd, GA_ROOT) != hwnd_)
            return false;
        showStartView();
        return true;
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
        setFaces(*topView_);
        SetWindowLongPtrW(preview_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(topView_.get()));
        setToolTip(preview_, kw::kPreviewToolTip);
        view3dWindow_ = CreateWindowExW(WS_EX_CLIENTEDGE, kView3DClass, L"", WS_CHILD, 0, 0, 10, 10, hwnd_,
                                        nullptr, instance_, nullptr);
        setToolTip(view3dWindow_, kw::kView3DToolTip);
        buildSwitches();
        // While an angle is typed, the closing angle shows the value of the picture on screen.
        topView_->onShown = [this](const kw::PreviewResult &r) {
            showResult(r);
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
        for (const auto &[button, action] : switchActions_)
            if (button == h) {
                action();
                return;
            }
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
            const double steps = GET_WHEEL_DELTA_WPARAM(wp) / 120.0;
            for (HWND pane : {preview_, view3dWindow_}) {
                POINT at{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
                RECT r;
                GetWindowRect(pane, &r);
                if (!IsWindowVisible(pane) || !PtInRect(&r, at)) continue;
                ScreenToClient(pane, &at);
                if (pane == preview_)
                    topView_->wheel(steps, at);
                else if (view3d_)
                    view3d_->wheel(steps, at);
                return 0;
            }
            break;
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
        // A text is greyed with the panel it belongs to, as the Linux window greys it.
        for (const auto &[parent, h] : texts_) {
            EnableWindow(h, !parent || parent->usable());
            ShowWindow(h, !parent || parent->showing() ? SW_SHOWNA : SW_HIDE);
        }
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
        area_ = {x, top, x + std::max<int>(rc.right - x - top, 0), memoTop - top};
        if (mode_ == kw::PreviewMode::SideBySide && !sideBySideFits()) mode_ = kw::PreviewMode::ThreeD;
        updateSwitches();
        MoveWindow(memo_, 0, memoTop, rc.right, std::max<int>(rc.bottom - memoTop, 0), TRUE);
    }

    void setFaces(Pane &pane) const {
        pane.font = font_;
        pane.boldFont = boldFont_;
        pane.messageFont = messageFont_;
    }

    // --- the preview's place: switches, top view, 3D view ---

    std::vector<HWND> switchWindows() const {
        std::vector<HWND> all(modeButtons_.begin(), modeButtons_.end());
        all.push_back(heightLabel_);
        all.insert(all.end(), heightButtons_.begin(), heightButtons_.end());
        all.push_back(startButton_);
        return all;
    }

    // The switches are for the mouse, as on Linux: they never take the focus, so that the
    // form's tab order and its boxes' exit reactions stay the form's own.
    void buildSwitches() {
        auto button = [this](const std::string &text, const std::string &tip, DWORD style,
                             std::function<void()> action) {
            HWND h = CreateWindowExW(0, L"BUTTON", wide(text).c_str(), WS_CHILD | style, 0, 0, 10, 10, hwnd_,
                                     nullptr, instance_, nullptr);
            SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
            SetWindowSubclass(h, noFocusButtonProc, 0, reinterpret_cast<DWORD_PTR>(this));
            setToolTip(h, tip);
            switchActions_.push_back({h, std::move(action)});
            return h;
        };
        constexpr DWORD kSwitch = BS_CHECKBOX | BS_PUSHLIKE;
        for (std::size_t m = 0; m < modeButtons_.size(); ++m)
            modeButtons_[m] = button(kw::kPreviewModeSwitches[m].text, kw::kPreviewModeSwitches[m].toolTip,
                                     kSwitch, [this, m] { setMode(static_cast<kw::PreviewMode>(m)); });
        heightLabel_ = CreateWindowExW(0, L"STATIC", wide(kw::kHeightsLabel.text).c_str(),
                                       WS_CHILD | SS_LEFT | SS_CENTERIMAGE | SS_NOPREFIX | SS_NOTIFY, 0, 0,
                                       10, 10, hwnd_, nullptr, instance_, nullptr);
        SendMessageW(heightLabel_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
        setToolTip(heightLabel_, kw::kHeightsLabel.toolTip);
        for (std::size_t i = 0; i < heightButtons_.size(); ++i)
            heightButtons_[i] = button(kw::heightSwitchText(kw::kHeightScales[i]),
                                       kw::heightSwitchToolTip(kw::kHeightScales[i]), kSwitch,
                                       [this, i] { applyHeightScale(i); });
        startButton_ = button(kw::kStartViewText, kw::startViewToolTip("Strg+0"), BS_PUSHBUTTON,
                              [this] { showStartView(); });
    }

    bool sideBySideFits() const {
        return unscaled(area_.right - area_.left) >= kw::PreviewAreaSizes::kSideBySideMinWidth;
    }

    // Shows the views of `mode`. Side by side falls back to the 3D view alone where the
    // place is too narrow; the 3D view falls back to the top view where OpenGL is missing.
    void setMode(kw::PreviewMode mode) {
        if (mode == kw::PreviewMode::SideBySide && !sideBySideFits()) mode = kw::PreviewMode::ThreeD;
        if (mode != kw::PreviewMode::Top && !ensureView3D()) mode = kw::PreviewMode::Top;
        mode_ = mode;
        // The worker makes the 3D view's scenes only while the view is shown.
        topView_->setScenesWanted(mode_ != kw::PreviewMode::Top);
        if (mode_ != kw::PreviewMode::Top && view3dStale_) showResult(topView_->result());
        updateSwitches();
    }

    // The 3D view is made when it is first asked for; where it cannot be, the 3D switch says
    // why from then on.
    bool ensureView3D() {
        if (view3d_ || !unavailable_.empty()) return unavailable_.empty();
        auto view = std::make_unique<View3D>();
        if (std::string why = view->create(instance_); !why.empty()) {
            unavailable_ = why;
            return false;
        }
        view3d_ = std::move(view);
        view3d_->hwnd = view3dWindow_;
        setFaces(*view3d_);
        view3d_->setHeightScale(kw::kHeightScales[heightIndex_]);
        RECT rc;
        GetClientRect(view3dWindow_, &rc);
        view3d_->resize(rc.right, rc.bottom);
        SetWindowLongPtrW(view3dWindow_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view3d_.get()));
        view3dStale_ = true;
        return true;
    }

    // Every result the top view shows goes to the 3D view while that is shown.
    void showResult(const kw::PreviewResult &result) {
        if (!view3d_ || mode_ == kw::PreviewMode::Top) {
            view3dStale_ = true;
            return;
        }
        // A picture computed while the 3D view was hidden has no scenes yet.
        if (!topView_->scenes()) topView_->ensureScenes();
        auto scenes = topView_->scenes();
        if (!scenes) return; // they come with the next picture
        view3d_->setScenes(result, std::move(scenes));
        view3dStale_ = false;
    }

    void applyHeightScale(std::size_t i) {
        heightIndex_ = i;
        if (view3d_) view3d_->setHeightScale(kw::kHeightScales[i]);
        updateSwitches();
    }

    void showStartView() {
        if (view3d_ && mode_ != kw::PreviewMode::Top) view3d_->resetView();
    }

    void updateSwitches() {
        if (!startButton_) return;
        const bool available = unavailable_.empty();
        HWND three = modeButtons_[static_cast<std::size_t>(kw::PreviewMode::ThreeD)];
        EnableWindow(three, available);
        setWindowTextIfChanged(
            three,
            wide(available ? kw::kPreviewModeSwitches[static_cast<std::size_t>(kw::PreviewMode::ThreeD)].text
                           : kw::kNo3DSwitchText));
        EnableWindow(modeButtons_[static_cast<std::size_t>(kw::PreviewMode::SideBySide)],
                     available && sideBySideFits());
        for (std::size_t m = 0; m < modeButtons_.size(); ++m)
            SendMessageW(modeButtons_[m], BM_SETCHECK,
                         m == static_cast<std::size_t>(mode_) ? BST_CHECKED : BST_UNCHECKED, 0);
        for (std::size_t i = 0; i < heightButtons_.size(); ++i)
            SendMessageW(heightButtons_[i], BM_SETCHECK, i == heightIndex_ ? BST_CHECKED : BST_UNCHECKED, 0);
        placeArea(available && mode_ != kw::PreviewMode::Top);
        if (!available) showNo3DReason(three);
    }

    // Why there is no 3D view, in the 3D switch's tooltip. A disabled control hears nothing of
    // the mouse (its window does), so the tip belongs to the window, over the switch's place.
    void showNo3DReason(HWND three) {
        RECT r;
        GetWindowRect(three, &r);
        MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT *>(&r), 2);
        TTTOOLINFOW ti{};
        ti.cbSize = sizeof ti;
        ti.uFlags = TTF_SUBCLASS;
        ti.hwnd = hwnd_;
        ti.uId = kNo3DTipId;
        ti.rect = r;
        const std::wstring text = wide(unavailable_ + kw::kNo3DTopViewStays);
        if (tipTexts_[nullptr] == text) {
            SendMessageW(tips_, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&ti));
            return;
        }
        SendMessageW(tips_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
        tipTexts_[nullptr] = text;
        ti.lpszText = tipTexts_[nullptr].data();
        SendMessageW(tips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    }

    // The switches in rows by the rule every window follows, the views below them.
    void placeArea(bool heights) {
        auto textWidth = [this](HWND h) {
            const std::wstring t = windowText(h);
            HDC dc = GetDC(h);
            HGDIOBJ old = SelectObject(dc, font_);
            SIZE s{};
            GetTextExtentPoint32W(dc, t.c_str(), static_cast<int>(t.size()), &s);
            SelectObject(dc, old);
            ReleaseDC(h, dc);
            return unscaled(s.cx);
        };
        constexpr int kButtonPadding = 16;
        std::vector<std::vector<HWND>> groups;
        for (HWND b : modeButtons_)
            groups.push_back({b});
        groups.push_back({heightLabel_});
        groups.back().insert(groups.back().end(), heightButtons_.begin(), heightButtons_.end());
        groups.push_back({startButton_});
        std::vector<std::vector<int>> widths;
        for (std::size_t g = 0; g < groups.size(); ++g) {
            widths.emplace_back();
            const bool shown = g < modeButtons_.size() || heights;
            for (HWND h : groups[g]) {
                ShowWindow(h, shown ? SW_SHOWNA : SW_HIDE);
                if (shown) widths.back().push_back(textWidth(h) + (h == heightLabel_ ? 2 : kButtonPadding));
            }
        }
        int barHeight = 0;
        const auto places =
            kw::placeSwitchRows(widths, modeButtons_.size(), unscaled(area_.right - area_.left), barHeight);
        std::size_t next = 0;
        for (std::size_t g = 0; g < groups.size(); ++g)
            for (std::size_t i = 0; i < widths[g].size(); ++i) {
                const kw::WidgetRect &r = places[next++];
                MoveWindow(groups[g][i], area_.left + px(r.x), area_.top + px(r.y), px(r.w), px(r.h), TRUE);
            }
        const int gap = px(kw::PreviewAreaSizes::kGap);
        const int left = area_.left, top = area_.top + px(barHeight) + gap;
        const int w = area_.right - area_.left, h = std::max<int>(area_.bottom - top, 0);
        const bool three = view3d_ && mode_ != kw::PreviewMode::Top;
        if (three && mode_ == kw::PreviewMode::SideBySide) {
            const int half = (w - gap) / 2;
            MoveWindow(preview_, left, top, half, h, TRUE);
            MoveWindow(view3dWindow_, left + w - half, top, half, h, TRUE);
        } else {
            MoveWindow(preview_, left, top, w, h, TRUE);
            MoveWindow(view3dWindow_, left, top, w, h, TRUE);
        }
        ShowWindow(preview_, !three || mode_ == kw::PreviewMode::SideBySide ? SW_SHOWNA : SW_HIDE);
        ShowWindow(view3dWindow_, three ? SW_SHOWNA : SW_HIDE);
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
        for (Pane *pane : {static_cast<Pane *>(topView_.get()), static_cast<Pane *>(view3d_.get())})
            if (pane) setFaces(*pane);
        for (HWND h : switchWindows())
            SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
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
    std::map<HWND, std::wstring> tipTexts_;  // the tooltips keep pointers to their texts (null: the window's)
    std::map<HWND, std::string> unreadable_; // boxes a run cannot read, with the error
    HWND memo_ = nullptr;
    HWND preview_ = nullptr;
    HWND lastFocus_ = nullptr;
    HWND focusBeforeDeactivation_ = nullptr;
    std::unique_ptr<TopView> topView_;
    // The preview's place: the switches over the top view, the 3D view, or both side by side.
    RECT area_{};
    kw::PreviewMode mode_ = kw::PreviewMode::Top;
    std::array<HWND, std::size(kw::kPreviewModeSwitches)> modeButtons_{};
    HWND heightLabel_ = nullptr;
    std::array<HWND, std::size(kw::kHeightScales)> heightButtons_{};
    std::size_t heightIndex_ = 0;
    HWND startButton_ = nullptr;
    std::vector<std::pair<HWND, std::function<void()>>> switchActions_;
    HWND view3dWindow_ = nullptr;
    std::unique_ptr<View3D> view3d_; // once the 3D view was asked for and could be made
    bool view3dStale_ = true;        // results arrived while the 3D view was hidden
    std::string unavailable_;        // why there is no 3D view, once that is known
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
    if (!RegisterClassExW(&pc)) return false;
    pc.lpfnWndProc = Window::view3DProc;
    pc.lpszClassName = kView3DClass;
    if (!RegisterClassExW(&pc)) return false;
    WNDCLASSEXW gl{};
    gl.cbSize = sizeof gl;
    // The context's window keeps its own device context for as long as it lives.
    gl.style = CS_OWNDC;
    gl.lpfnWndProc = DefWindowProcW;
    gl.hInstance = instance;
    gl.lpszClassName = kGlClass;
    return RegisterClassExW(&gl) != 0;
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
                    if (!window.shortcut(msg) && !window.dialogMessage(msg)) {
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
