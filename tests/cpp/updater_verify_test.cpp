// Update signatures, versions and the feed: what the updater accepts and refuses.
#include "host/updater/minisign_verify.h"
#include "host/updater/semver.h"
#include "host/updater/update_feed_parse.h"
#include "minisign_signer.h"

#include <gtest/gtest.h>

#include <span>
#include <variant>

using namespace cv::updater;
using cv::test::SigningKey;
using cv::test::SignOptions;

namespace {

// A byte view of the string's storage. The string must stay alive while the span is read.
std::span<const std::uint8_t> bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// If parsing fails, the expectation records it and std::get then throws bad_variant_access, which
// ends the test.
MinisignKey load_key(const SigningKey& k) {
  auto parsed = parse_public_key(k.public_key_file_base64());
  EXPECT_TRUE(std::holds_alternative<MinisignKey>(parsed));
  return std::get<MinisignKey>(parsed);
}

}  // namespace

TEST(UpdateSignature, PublicKeyIsTheWholeFileInBase64) {
  const SigningKey k = SigningKey::generate();
  EXPECT_EQ(k.public_key_file_base64().size(), 152u);
  const MinisignKey key = load_key(k);
  EXPECT_EQ(key.key_id, k.key_id);
  EXPECT_EQ(key.public_key, k.public_key);
  // The bare key line (what minisign prints second) is not the configured form.
  const std::string bare = cv::test::base64(std::string("Ed") + std::string(40, 'x'));
  // Only the encoded key line, not the encoded whole file, so it must be refused just like the
  // empty string below.
  EXPECT_TRUE(std::holds_alternative<std::string>(parse_public_key(bare)));
  EXPECT_TRUE(std::holds_alternative<std::string>(parse_public_key("")));
}

TEST(UpdateSignature, ChecksKeyFileCommentAndRelease) {
  const SigningKey signer = SigningKey::generate();
  const SigningKey other = SigningKey::generate();
  const std::string file = "\x7f" "ELF new build 0.3.0";
  const std::string comment = "timestamp:1765000000\tversion:0.3.0\ttarget:linux-x86_64";
  const ExpectedRelease release{"0.3.0", "linux-x86_64"};

  struct Case {
    const char* name;
    const SigningKey* signing;
    SignOptions options;
    std::string received;  // what arrived; the signature is always over `file`
    ExpectedRelease expected;
    const char* error;  // part of the failure text; nullptr: accepted
  };
  // Each case signs file with one key and verifies against signer's key. The two "another key"
  // cases swap which key signs and which id the last option stamps, so one fails on the key id and
  // the other on the signature itself.
  const Case cases[] = {
      {"pre-hashed", &signer, {true, comment}, file, release, nullptr},
      {"plain", &signer, {false, comment}, file, release, nullptr},
      {"another key's id", &signer, {true, comment, "", &other}, file, release, "signed with another key"},
      {"another key, same id", &other, {true, comment, "", &signer}, file, release, "does not match the downloaded file"},
      {"tampered file", &signer, {true, comment}, file + "!", release, "does not match the downloaded file"},
      {"tampered file, plain", &signer, {false, comment}, "x" + file.substr(1), release,
       "does not match the downloaded file"},
      {"tampered trusted comment", &signer,
       {true, comment, "timestamp:1765000000\tversion:0.9.0\ttarget:linux-x86_64"}, file,
       {"0.9.0", "linux-x86_64"}, "trusted comment does not match"},
      {"older signed build offered as newer", &signer,
       {true, "timestamp:1\tversion:0.1.0\ttarget:linux-x86_64"}, file, release, "not version 0.3.0"},
      {"version as a prefix only", &signer,
       {true, "version:0.3.0-rc.1 target:linux-x86_64"}, file, release, "not version 0.3.0"},
      {"other target", &signer, {true, "version:0.3.0 target:windows-x86_64"}, file, release,
       "not the linux-x86_64 build"},
      {"no release fields", &signer, {true, "timestamp:1765000000"}, file, release, "not version 0.3.0"},
  };
  const MinisignKey key = load_key(signer);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The signature is always made over file, and only received and expected vary. The
    // tampered-comment case expects 0.9.0 to match its altered comment, so it can only fail on the
    // comment's own signature.
    const std::string sig = cv::test::sign_file(*c.signing, file, c.options);
    const auto error = verify_update(key, sig, bytes(c.received), c.expected);
    // A null error marks a case that must be accepted with no message.
    if (!c.error) {
      EXPECT_EQ(error, std::nullopt);
    } else {
      ASSERT_TRUE(error.has_value());
      EXPECT_NE(error->find(c.error), std::string::npos) << *error;
    }
  }
}

TEST(UpdateSignature, MalformedSignatureFiles) {
  const MinisignKey key = load_key(SigningKey::generate());
  // From no text at all, through text that is not base64, to files laid out as comment lines and
  // base64 lines, each input is refused with the same message.
  for (std::string sig : {std::string(""), std::string("not base64!"), cv::test::base64("untrusted comment: x\nAAAA\n"),
                          cv::test::base64("untrusted comment: x\n" + cv::test::base64(std::string(74, 'E')) +
                                           "\ntrusted comment: y\n" + cv::test::base64(std::string(64, 's')) + "\n")}) {
    const auto error = verify_update(key, sig, bytes("file"), {"0.3.0", "linux-x86_64"});
    ASSERT_TRUE(error.has_value()) << sig;
    EXPECT_NE(error->find("not a minisign signature"), std::string::npos) << *error;
  }
}

TEST(UpdateVersions, Precedence) {
  // Each is lower than the next (the semantic-versioning example order, and more).
  const char* ordered[] = {"0.2.0", "0.2.1", "0.10.0", "1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta",
                           "1.0.0-beta", "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1", "1.0.0", "2.0.0", "10.0.0"};
  // Each adjacent pair is checked both ways, so the list asserts a strict order. 0.10.0 ranks
  // above 0.2.1 numerically, not textually, and a pre-release ranks below its release. beta.2 is
  // below beta.11 numerically, and alpha.1 is below alpha.beta because numeric identifiers rank
  // below text ones.
  for (std::size_t i = 0; i + 1 < std::size(ordered); ++i) {
    const auto a = parse_semver(ordered[i]), b = parse_semver(ordered[i + 1]);
    ASSERT_TRUE(a && b) << ordered[i];
    EXPECT_LT(compare_semver(*a, *b), 0) << ordered[i] << " < " << ordered[i + 1];
    EXPECT_GT(compare_semver(*b, *a), 0) << ordered[i + 1] << " > " << ordered[i];
  }
  // Build metadata after + is ignored when comparing.
  EXPECT_EQ(compare_semver(*parse_semver("1.2.3+build.7"), *parse_semver("1.2.3")), 0);
  // Each of these is refused: a missing or extra part, a v prefix, a leading zero in a core or
  // numeric pre-release part, an empty pre-release or build, an empty identifier between dots, a
  // letter part, and a leading space.
  for (const char* bad : {"", "1", "1.2", "v1.2.3", "1.2.3.4", "01.2.3", "1.2.3-", "1.2.3-01", "1.2.3+", "1.2.x",
                          "1.2.3-a..b", " 1.2.3"})
    EXPECT_FALSE(parse_semver(bad)) << bad;
}

TEST(UpdateFeed, OffersOnlyANewerVersionForThisTarget) {
  const std::string feed = R"({"version":"0.3.0","notes":"Faster","pub_date":"2026-12-01T09:00:00Z",
    "platforms":{"linux-x86_64":{"url":"https://dl.example/cs","signature":"c2ln"}}})";
  // Running 0.2.0 against a 0.3.0 feed yields an offer that holds every field of the linux-x86_64
  // entry.
  auto result = evaluate_feed(feed, "0.2.0", "linux-x86_64", {});
  ASSERT_EQ(result.index(), 0u) << std::get<1>(result);
  const auto& offer = std::get<0>(result);
  ASSERT_TRUE(offer);
  EXPECT_EQ(offer->version, "0.3.0");
  EXPECT_EQ(offer->notes, "Faster");
  EXPECT_EQ(offer->date, "2026-12-01T09:00:00Z");
  EXPECT_EQ(offer->url, "https://dl.example/cs");
  EXPECT_EQ(offer->signature, "c2ln");

  // An equal version, an older one, and one equal apart from build metadata are not errors. The
  // result holds an empty offer.
  for (const char* running : {"0.3.0", "0.4.0", "0.3.0+local"}) {
    auto same = evaluate_feed(feed, running, "linux-x86_64", {});
    ASSERT_EQ(same.index(), 0u) << running;
    EXPECT_FALSE(std::get<0>(same)) << running;
  }
}

TEST(UpdateFeed, ValidationErrors) {
  struct Case {
    std::string body;
    const char* error;
  };
  const std::string linux_entry = R"("linux-x86_64":{"url":"https://dl.example/cs","signature":"c2ln"})";
  const Case cases[] = {
      {"", "not a JSON object"},
      {"[1]", "not a JSON object"},
      {R"({"platforms":{}})", "no \"version\""},
      {R"({"version":3,"platforms":{}})", "no \"version\""},
      {R"({"version":"0.3","platforms":{}})", "not a semantic version: 0.3"},
      {R"({"version":"0.3.0","notes":5,"platforms":{}})", "\"notes\" is not text"},
      {R"({"version":"0.3.0","pub_date":{},"platforms":{}})", "\"pub_date\" is not text"},
      {R"({"version":"0.3.0"})", "no \"platforms\""},
      {R"({"version":"0.3.0","platforms":{"windows-x86_64":{"url":"https://x/y","signature":"s"}}})",
       "no build for linux-x86_64"},
      {R"({"version":"0.3.0","platforms":{"linux-x86_64":{"signature":"s"}}})", "has no \"url\""},
      {R"({"version":"0.3.0","platforms":{"linux-x86_64":{"url":"https://x/y","signature":""}}})",
       "has no \"signature\""},
      {R"({"version":"0.3.0","platforms":{"linux-x86_64":{"url":"http://dl.example/cs","signature":"s"}}})",
       "must use https"},
      {R"({"version":"0.3.0","platforms":{"linux-x86_64":{"url":"ftp://dl.example/cs","signature":"s"}}})",
       "must use https"},
      {R"({"version":"0.3.0","platforms":{"linux-x86_64":{"url":"https://user@/cs","signature":"s"}}})",
       "no host"},
  };
  for (const Case& c : cases) {
    auto result = evaluate_feed(c.body, "0.2.0", "linux-x86_64", {});
    ASSERT_EQ(result.index(), 1u) << c.body;
    EXPECT_NE(std::get<1>(result).find(c.error), std::string::npos) << c.body << " -> " << std::get<1>(result);
  }
}

TEST(UpdateFeed, PlainHttpOnlyToLoopbackAndOnlyWhenAllowed) {
  // check_address returns no value when the URL is allowed and an error otherwise.
  const AddressRule test_rule{true};
  EXPECT_EQ(check_address("http://127.0.0.1:8787/updates/latest.json", test_rule), std::nullopt);
  EXPECT_EQ(check_address("http://[::1]:8787/a", test_rule), std::nullopt);
  EXPECT_TRUE(check_address("http://127.0.0.1:8787/a", {}));
  for (const char* url : {"http://127.0.0.1.example.com/a", "http://10.0.0.1/a", "http://user@127.0.0.1.evil/a",
                          "http://127.0.0.2/a", "file:///etc/passwd"})
    EXPECT_TRUE(check_address(url, test_rule)) << url;
}
