/*
 * Captures the X root window into a PNG file. The whole root image is fetched with XGetImage, and
 * each pixel is split into 8-bit red, green and blue using the image's channel masks. The packed
 * RGB rows are written with libpng's simplified API. A failed write or close removes the partial
 * file and reports the generic failure.
 */
#include "base/command_outcome.h"
#include "commands/desktop/desktop_automation.h"
#include "commands/desktop/x11_display.h"

#include <X11/Xutil.h>
#include <png.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace cv::commands {
namespace {

// Position and width of a colour channel within a pixel value.
struct Channel {
  int shift = 0;
  int bits = 0;
};

// Counts trailing zero bits for the shift and the following one bits for the width. Example: mask
// 0xF800 gives shift 11, bits 5. A zero mask gives bits 0, which channel_value reads as 0.
Channel channel_of(unsigned long mask) {
  Channel c;
  if (!mask) return c;
  while (!(mask & 1)) {
    mask >>= 1;
    ++c.shift;
  }
  while (mask & 1) {
    mask >>= 1;
    ++c.bits;
  }
  return c;
}

unsigned char channel_value(unsigned long pixel, Channel c) {
  if (c.bits == 0) return 0;
  const unsigned long v = (pixel >> c.shift) & ((1UL << c.bits) - 1);
  // Wider channels keep their top 8 bits; narrower ones are scaled to 0..255. Example: a 5-bit
  // value 31 gives 31*255/31 = 255, and 16 gives 4080/31 = 131.
  return static_cast<unsigned char>(c.bits >= 8 ? v >> (c.bits - 8) : v * 255 / ((1UL << c.bits) - 1));
}

}  // namespace

ScreenGrab grab_screen_png(const std::filesystem::path& png) {
  PrivateDisplay display;
  if (!display) return {kDesktopCommandFailed};
  Display* d = display.get();
  const Window root = DefaultRootWindow(d);
  XWindowAttributes attrs{};
  if (!XGetWindowAttributes(d, root, &attrs) || attrs.width <= 0 || attrs.height <= 0) {
    return {kDesktopCommandFailed};
  }
  XImage* image = XGetImage(d, root, 0, 0, attrs.width, attrs.height, AllPlanes, ZPixmap);
  if (!image) return {kDesktopCommandFailed};

  const auto width = static_cast<std::uint32_t>(attrs.width);
  const auto height = static_cast<std::uint32_t>(attrs.height);
  const Channel red = channel_of(image->red_mask);
  const Channel green = channel_of(image->green_mask);
  const Channel blue = channel_of(image->blue_mask);
  // Three bytes per pixel in row order with no padding, matching the row stride of 0 passed to
  // libpng below.
  std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
  std::size_t o = 0;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const unsigned long pixel = XGetPixel(image, static_cast<int>(x), static_cast<int>(y));
      rgb[o++] = channel_value(pixel, red);
      rgb[o++] = channel_value(pixel, green);
      rgb[o++] = channel_value(pixel, blue);
    }
  }
  XDestroyImage(image);

  FILE* file = std::fopen(png.c_str(), "wb");
  if (!file) return {os_error_text(errno)};
  png_image out{};
  out.version = PNG_IMAGE_VERSION;
  out.width = width;
  out.height = height;
  out.format = PNG_FORMAT_RGB;
  // A row stride of 0 tells libpng the rows are packed at width times 3 bytes.
  const bool written = png_image_write_to_stdio(&out, file, 0, rgb.data(), 0, nullptr) != 0;
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    std::error_code ec;
    std::filesystem::remove(png, ec);
    return {kDesktopCommandFailed};
  }
  // The empty error marks success.
  return {{}, width, height};
}

}  // namespace cv::commands
