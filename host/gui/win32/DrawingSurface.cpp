// Windows: the image is a top-down 32-bit DIB section selected into a memory device context; the
// HDC is what Paint receives, and the pixels are read back from the section's memory. The host
// process starts GDI+ (the plug-ins draw with it but never start it): the first surface does,
// once for the life of the process.
#include "host/gui/DrawingSurface.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

// GDI+ start-up, as the system's documentation declares it.
extern "C" {
struct GdiplusStartupInput {
    UINT32 GdiplusVersion;
    void* DebugEventCallback;
    BOOL SuppressBackgroundThread;
    BOOL SuppressExternalCodecs;
};
int WINAPI GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, void* output);
}

namespace plughost::gui {
namespace {

void startGdiplusOnce() {
    static const bool started = [] {
        ULONG_PTR token = 0;
        const GdiplusStartupInput input{1, nullptr, FALSE, FALSE};
        return GdiplusStartup(&token, &input, nullptr) == 0;
    }();
    (void)started;
}

} // namespace

DrawingSurface::DrawingSurface(int32_t width, int32_t height)
    : width_(std::max(width, 1)), height_(std::max(height, 1)), bitmap_(nullptr),
      previous_(nullptr), bits_(nullptr), context_(nullptr) {
    startGdiplusOnce();
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width_;
    info.bmiHeader.biHeight = -height_; // top-down: row 0 first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    if (bitmap == nullptr || dc == nullptr) {
        if (bitmap != nullptr) {
            DeleteObject(bitmap);
        }
        if (dc != nullptr) {
            DeleteDC(dc);
        }
        return;
    }
    bitmap_ = bitmap;
    bits_ = static_cast<uint32_t*>(bits);
    context_ = dc;
    previous_ = SelectObject(dc, bitmap);
    // A new section is zero-filled (fully transparent); say so anyway, the tests rely on it.
    std::memset(bits_, 0, static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4);
}

DrawingSurface::~DrawingSurface() {
    if (context_ != nullptr) {
        SelectObject(static_cast<HDC>(context_), static_cast<HGDIOBJ>(previous_));
        DeleteDC(static_cast<HDC>(context_));
    }
    if (bitmap_ != nullptr) {
        DeleteObject(static_cast<HBITMAP>(bitmap_));
    }
}

bool DrawingSurface::contextHealthy() const {
    return context_ != nullptr && bits_ != nullptr;
}

Argb DrawingSurface::pixel(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || bits_ == nullptr) {
        return {0, 0, 0, 0};
    }
    GdiFlush(); // GDI may batch drawing calls; the memory is read directly
    const uint32_t word =
        bits_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
    return unpremultiplied(word);
}

bool DrawingSurface::writePng(const std::string& path, std::string& error) const {
    // PNG output goes through Cairo, which the Windows build does not have.
    error = path + ": PNG output is available on Linux only";
    return false;
}

} // namespace plughost::gui
