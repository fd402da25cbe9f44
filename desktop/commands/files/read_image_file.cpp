/*
 * Returns an image file as a data URL, with its name and MIME type. The path's kind and size are
 * checked before any byte is read, and the type comes from the name's extension. The file is then
 * read up to kHostFileLimit and base64-encoded into the URL.
 */
#include <optional>
#include <string>
#include <string_view>

#include "commands/command_bodies.h"
#include "commands/files/file_io.h"
#include "commands/files/file_limits.h"
#include "commands/files/file_read_texts.h"
#include "commands/files/path_text.h"
#include "commands/text/unicode_lower.h"

namespace cv::commands {
namespace {

// Used both for the size check beforehand and for a file that outgrew it during the read.
constexpr const char* kTooLarge = "Gambar melebihi 2 MB.";

// The type comes from the extension alone: the text after the last dot of the name,
// where a name that begins with its only dot (".png") or ".." has none.
std::optional<std::string> image_mime(const std::string& name) {
  // rfind on ".." finds the dot at 1, so the position test below would not catch it.
  if (name == "..") return std::nullopt;
  const std::size_t dot = name.rfind('.');
  // Examples: ".png" has no extension; "a.PNG" gives "png" and so image/png; "notes" gives
  // nothing.
  if (dot == std::string::npos || dot == 0) return std::nullopt;
  const std::string ext = unicode_lower(std::string_view(name).substr(dot + 1));
  if (ext == "png") return "image/png";
  if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
  if (ext == "gif") return "image/gif";
  if (ext == "webp") return "image/webp";
  return std::nullopt;
}

// Standard alphabet with "=" padding, no line breaks.
std::string base64(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Four characters per started group of three bytes: 5 bytes give 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  for (; i + 3 <= bytes.size(); i += 3) {
    // Three bytes make 24 bits, read out as four 6-bit indices, high bits first.
    const unsigned v = at(i) << 16 | at(i + 1) << 8 | at(i + 2);
    out += kAlphabet[v >> 18];
    out += kAlphabet[v >> 12 & 63];
    out += kAlphabet[v >> 6 & 63];
    out += kAlphabet[v & 63];
  }
  const std::size_t left = bytes.size() - i;
  if (left > 0) {
    // One leftover byte gives two characters and "=="; two give three characters and one "=".
    const unsigned v = at(i) << 16 | (left == 2 ? at(i + 1) << 8 : 0u);
    out += kAlphabet[v >> 18];
    out += kAlphabet[v >> 12 & 63];
    out += left == 2 ? kAlphabet[v >> 6 & 63] : '=';
    out += '=';
  }
  return out;
}

}  // namespace

CommandOutcome read_image_file(const FilePathArgs& args) {
  const PathFacts facts = path_facts(args.path);
  if (facts.error != 0) return CommandOutcome::failure(os_error_text(facts.error));
  if (facts.kind == PathKind::other) return CommandOutcome::failure(kNotRegularFileText);
  // Checked before reading, so an oversized file is refused without being read.
  if (facts.size > kHostFileLimit) return CommandOutcome::failure(kTooLarge);

  // The same name goes into the result.
  const std::string name = split_last_component(args.path).name;
  const std::optional<std::string> mime = image_mime(name);
  if (!mime) return CommandOutcome::failure("Format gambar tidak didukung.");

  const FileBytes file = read_file_bytes(args.path, kHostFileLimit);
  if (file.not_regular) return CommandOutcome::failure(kNotRegularFileText);
  if (file.error != 0) return CommandOutcome::failure(os_error_text(file.error));
  if (file.more) return CommandOutcome::failure(kTooLarge);  // it grew after the size check

  return CommandOutcome::success(
      Json{{"name", name}, {"mime", *mime}, {"data_url", "data:" + *mime + ";base64," + base64(file.bytes)}});
}

}  // namespace cv::commands
