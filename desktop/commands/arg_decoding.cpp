#include "commands/arg_decoding.h"

#include "commands/json_value_text.h"

#include <cstdint>
#include <limits>

namespace cv::commands {
namespace {

// Integer kinds as named in failure texts.
constexpr std::string_view kCountKind = "u64";    // limit, maxBytes
constexpr std::string_view kTimeoutKind = "u64";  // timeoutMs
constexpr std::string_view kCoordKind = "i32";    // x, y

// One decoding pass: the first failing key records its text and every later read is skipped.
struct KeyReader {
  std::string_view command;
  const InvokePayload& payload;
  std::optional<std::string> failure;
};

bool fail(KeyReader& r, std::string_view key, const std::string& reason) {
  r.failure = "invalid args `" + std::string(key) + "` for command `" + std::string(r.command) +
              "`: " + reason;
  return false;
}

bool fail_type(KeyReader& r, std::string_view key, const Json& v, std::string_view expected) {
  return fail(r, key, "invalid type: " + describe_json_value(v) + ", expected " + std::string(expected));
}

// The key's value; nullptr when missing. False (with the failure recorded) for a bytes payload.
bool lookup(KeyReader& r, std::string_view key, const Json*& found) {
  found = nullptr;
  if (r.payload.raw) {
    return fail(r, key, "command " + std::string(r.command) + " expected a value for key " +
                            std::string(key) + " but the IPC call used a bytes payload");
  }
  const Json& obj = r.payload.json;
  if (!obj.is_object()) return true;
  const auto it = obj.find(std::string(key));
  if (it != obj.end()) found = &*it;
  return true;
}

bool missing_required(KeyReader& r, std::string_view key) {
  return fail(r, key, "command " + std::string(r.command) + " missing required key " + std::string(key));
}

bool take_string(KeyReader& r, std::string_view key, const Json& v, std::string& out) {
  if (!v.is_string()) return fail_type(r, key, v, "a string");
  out = v.get<std::string>();
  return true;
}

// Reads a whole number as written in the JSON; nlohmann keeps anything with a fraction or
// exponent, and integers past 64 bits, as number_float, which is the "floating point" case.
bool take_integer(KeyReader& r, std::string_view key, const Json& v, std::int64_t lo, std::uint64_t hi,
                  std::string_view kind, std::uint64_t& magnitude, bool& negative) {
  if (v.is_number_unsigned()) {
    magnitude = v.get<std::uint64_t>();
    negative = false;
  } else if (v.is_number_integer()) {
    const auto n = v.get<std::int64_t>();
    negative = n < 0;
    magnitude = negative ? std::uint64_t(0) - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
  } else {
    return fail_type(r, key, v, kind);
  }
  const std::uint64_t lo_magnitude = std::uint64_t(0) - static_cast<std::uint64_t>(lo);
  const bool in_range = negative ? (lo < 0 && magnitude <= lo_magnitude) : magnitude <= hi;
  if (!in_range) {
    const std::string n = (negative ? "-" : "") + std::to_string(magnitude);
    return fail(r, key, "invalid value: integer `" + n + "`, expected " + std::string(kind));
  }
  return true;
}

bool read_string(KeyReader& r, std::string_view key, std::string& out) {
  const Json* v;
  if (!lookup(r, key, v)) return false;
  if (!v) return missing_required(r, key);
  return take_string(r, key, *v, out);
}

// Paths, the shell's command and its folder: the system calls would stop at a NUL and act
// on a cut value, so the whole value is refused instead.
bool refuse_nul(KeyReader& r, std::string_view key, const std::string& value) {
  if (value.find('\0') == std::string::npos) return true;
  return fail(r, key, "the value contains a NUL character");
}

bool read_text_without_nul(KeyReader& r, std::string_view key, std::string& out) {
  return read_string(r, key, out) && refuse_nul(r, key, out);
}

bool read_opt_string(KeyReader& r, std::string_view key, std::optional<std::string>& out) {
  const Json* v;
  if (!lookup(r, key, v)) return false;
  if (!v || v->is_null()) return true;
  std::string s;
  if (!take_string(r, key, *v, s)) return false;
  out = std::move(s);
  return true;
}

bool read_opt_text_without_nul(KeyReader& r, std::string_view key, std::optional<std::string>& out) {
  return read_opt_string(r, key, out) && (!out || refuse_nul(r, key, *out));
}

bool read_opt_bool(KeyReader& r, std::string_view key, std::optional<bool>& out) {
  const Json* v;
  if (!lookup(r, key, v)) return false;
  if (!v || v->is_null()) return true;
  if (!v->is_boolean()) return fail_type(r, key, *v, "a boolean");
  out = v->get<bool>();
  return true;
}

bool read_opt_u64(KeyReader& r, std::string_view key, std::string_view kind, std::optional<std::uint64_t>& out) {
  const Json* v;
  if (!lookup(r, key, v)) return false;
  if (!v || v->is_null()) return true;
  std::uint64_t magnitude;
  bool negative;
  if (!take_integer(r, key, *v, 0, std::numeric_limits<std::uint64_t>::max(), kind, magnitude, negative)) {
    return false;
  }
  out = magnitude;
  return true;
}

bool read_opt_i32(KeyReader& r, std::string_view key, std::optional<std::int32_t>& out) {
  const Json* v;
  if (!lookup(r, key, v)) return false;
  if (!v || v->is_null()) return true;
  std::uint64_t magnitude;
  bool negative;
  if (!take_integer(r, key, *v, std::numeric_limits<std::int32_t>::min(),
                    std::numeric_limits<std::int32_t>::max(), kCoordKind, magnitude, negative)) {
    return false;
  }
  out = static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(magnitude)
                                           : static_cast<std::int64_t>(magnitude));
  return true;
}

}  // namespace

// The reads chain with && so the first failing key stops the rest, in the commands' key order.

std::optional<std::string> decode_args(std::string_view command, const InvokePayload& p, FsListArgs& out) {
  KeyReader r{command, p, {}};
  (void)(read_text_without_nul(r, "path", out.path) && read_opt_u64(r, "limit", kCountKind, out.limit) &&
         read_opt_text_without_nul(r, "root", out.root));
  return r.failure;
}

std::optional<std::string> decode_args(std::string_view command, const InvokePayload& p, FsReadArgs& out) {
  KeyReader r{command, p, {}};
  (void)(read_text_without_nul(r, "path", out.path) && read_opt_u64(r, "maxBytes", kCountKind, out.maxBytes) &&
         read_opt_text_without_nul(r, "root", out.root));
  return r.failure;
}

std::optional<std::string> decode_args(std::string_view command, const InvokePayload& p, FilePathArgs& out) {
  KeyReader r{command, p, {}};
  (void)read_text_without_nul(r, "path", out.path);
  return r.failure;
}

std::optional<std::string> decode_args(std::string_view command, const InvokePayload& p, FsWriteArgs& out) {
  KeyReader r{command, p, {}};
  (void)(read_text_without_nul(r, "path", out.path) && read_string(r, "content", out.content) &&
         read_opt_text_without_nul(r, "root", out.root));
  return r.failure;
}

std::optional<std::string> decode_args(std::string_view command, const InvokePayload& p, FsEditArgs& out) {
  KeyReader r{command, p, {}};
  (void)(read_text_without_nul(r, "path", out.path) && read_string(r, "oldString", out.oldString) &&
         read_string(r, "newString", out.newString) && read_opt_bool(r, "replaceAll", out.replaceAll) &&
         read_opt_text_without_nul(r, "root", out.root));
  return r.failure;
}

std::optional<std::string> decode_args(std::string_view command, const InvokePayload& p, ShellRunArgs& out) {
  KeyReader r{command, p, {}};
  (void)(read_text_without_nul(r, "command", out.command) && read_opt_text_without_nul(r, "cwd", out.cwd) &&
         read_opt_u64(r, "timeoutMs", kTimeoutKind, out.timeoutMs));
  return r.failure;
}

std::optional<std::string> decode_args(std::string_view command, const InvokePayload& p, SecretKeyArgs& out) {
  KeyReader r{command, p, {}};
  (void)read_string(r, "key", out.key);
  return r.failure;
}

std::optional<std::string> decode_args(std::string_view command, const InvokePayload& p, SecretSetArgs& out) {
  KeyReader r{command, p, {}};
  (void)(read_string(r, "key", out.key) && read_string(r, "value", out.value));
  return r.failure;
}

std::optional<std::string> decode_args(std::string_view command, const InvokePayload& p, DesktopInputArgs& out) {
  KeyReader r{command, p, {}};
  (void)(read_string(r, "action", out.action) && read_opt_i32(r, "x", out.x) && read_opt_i32(r, "y", out.y) &&
         read_opt_string(r, "text", out.text) && read_opt_string(r, "keys", out.keys) &&
         read_opt_string(r, "window", out.window));
  return r.failure;
}

}  // namespace cv::commands
