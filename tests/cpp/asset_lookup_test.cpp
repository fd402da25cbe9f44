/*
 * Checks the asset table packed from the web bundle in CV_WEB_DIST_DIR against the files on disk,
 * and the lookup rules of find_asset and serve_asset. The table must list each built file once,
 * sorted by path, and serve it byte for byte with a type that follows the file served. Unknown
 * paths fall back to index.html and query and fragment are dropped, while small hand-made tables
 * pin down the fallback order and the 500 and 404 statuses.
 */
#include "host/assets/asset_lookup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>

namespace fs = std::filesystem;
using cv::host::AssetEntry;
using cv::host::asset_entries;
using cv::host::find_asset;
using cv::host::serve_asset;

namespace {

// Reads the whole file in binary mode so comparisons see its exact bytes, line endings included.
std::string read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The page every unknown path is expected to receive.
std::string page() { return read_bytes(fs::path(CV_WEB_DIST_DIR) / "index.html"); }

}  // namespace

// Table paths are the built files' relative paths with forward slashes and a leading slash;
// EXPECT_LT against the previous path, starting from empty, demands a strictly increasing order,
// so a duplicate fails too.
TEST(AssetTable, HoldsEveryBuiltFileSortedByPath) {
  std::set<std::string> built;
  for (const auto& e : fs::recursive_directory_iterator(CV_WEB_DIST_DIR)) {
    if (e.is_regular_file())
      built.insert("/" + e.path().lexically_relative(CV_WEB_DIST_DIR).generic_string());
  }
  std::set<std::string> packed;
  std::string previous;
  for (const AssetEntry& e : asset_entries()) {
    EXPECT_LT(previous, e.path);
    previous = std::string(e.path);
    packed.insert(previous);
  }
  EXPECT_EQ(packed, built);
  EXPECT_TRUE(packed.count("/index.html"));
}

TEST(AssetLookup, ServesEveryBuiltFileByteIdentical) {
  for (const auto& e : fs::recursive_directory_iterator(CV_WEB_DIST_DIR)) {
    if (!e.is_regular_file()) continue;
    const std::string path = "/" + e.path().lexically_relative(CV_WEB_DIST_DIR).generic_string();
    const auto response = serve_asset(path);
    EXPECT_EQ(response.status, 200) << path;
    EXPECT_EQ(response.body, read_bytes(e.path())) << path;
  }
}

// A request that falls back to the page takes the page's type, so /no-such.js is answered as
// text/html, not as a script.
TEST(AssetLookup, ContentTypeFollowsTheServedFile) {
  struct Case { std::string path; std::string type; };
  std::vector<Case> cases = {{"/", "text/html"}, {"/index.html", "text/html"},
                             {"/mark.svg", "image/svg+xml"}, {"/no-such.js", "text/html"}};
  for (const AssetEntry& e : asset_entries()) {
    if (e.path.ends_with(".js")) cases.push_back({std::string(e.path), "text/javascript"});
    if (e.path.ends_with(".css")) cases.push_back({std::string(e.path), "text/css"});
  }
  for (const auto& c : cases) EXPECT_EQ(serve_asset(c.path).content_type, c.type) << c.path;
}

// Paths without the leading slash, ending in a slash, or carrying only a query or a fragment all
// resolve to index.html with status 200.
TEST(AssetLookup, RootAndUnknownPathsGetThePage) {
  for (const char* path : {"", "/", "/index.html", "index.html", "/settings", "/no/such/file.js",
                           "/assets/", "/assets/missing.css", "/index.html?x=1", "/#/chat",
                           "/?lang=en#top"}) {
    const auto response = serve_asset(path);
    EXPECT_EQ(response.status, 200) << path;
    EXPECT_EQ(response.body, page()) << path;
  }
}

TEST(AssetLookup, QueryAndFragmentAreIgnored) {
  const std::string mark = read_bytes(fs::path(CV_WEB_DIST_DIR) / "mark.svg");
  // Even /mark.svg/ with a trailing slash still yields the SVG bytes.
  for (const char* path : {"/mark.svg?v=2", "/mark.svg#frag", "/mark.svg?a=b#c", "/mark.svg/"})
    EXPECT_EQ(serve_asset(path).body, mark) << path;
}

// The fallback order on a table of our own: exact key, then ".html", then "/index.html".
TEST(AssetLookup, FallbackOrder) {
  // The entries point at a one-byte array with zero sizes, since find_asset only chooses an entry
  // and nothing is decoded.
  static const unsigned char none[] = {0};
  const AssetEntry table[] = {
      {"/docs.html", none, 0, 0},      {"/docs/index.html", none, 0, 0},
      {"/guide/index.html", none, 0, 0}, {"/index.html", none, 0, 0},
      {"/notes", none, 0, 0},          {"/notes.html", none, 0, 0},
  };
  struct Case { const char* request; const char* found; };
  // /docs takes /docs.html before /docs/index.html, /notes takes its exact key ahead of
  // /notes.html, and a trailing slash is dropped before the .html and /index.html tries.
  for (const Case& c : {Case{"/docs", "/docs.html"}, Case{"/docs/", "/docs.html"},
                        Case{"/guide", "/guide/index.html"}, Case{"/guide/", "/guide/index.html"},
                        Case{"/notes", "/notes"}, Case{"/unknown", "/index.html"},
                        Case{"", "/index.html"}, Case{"/", "/index.html"}}) {
    const AssetEntry* entry = find_asset(c.request, table);
    ASSERT_NE(entry, nullptr) << c.request;
    EXPECT_EQ(entry->path, c.found) << c.request;
  }
}

TEST(AssetLookup, FailuresAreStatusesNotCrashes) {
  // These bytes do not decode to the declared served size of 100, so serving the page gives 500; a
  // table without /index.html leaves an unknown path nothing to fall back to, hence 404.
  static const unsigned char garbage[] = {0xff, 0xfe, 0x00, 0x12};
  const AssetEntry corrupt[] = {{"/index.html", garbage, sizeof garbage, 100}};
  EXPECT_EQ(serve_asset("/", corrupt).status, 500);
  const AssetEntry no_page[] = {{"/mark.svg", garbage, sizeof garbage, 100}};
  EXPECT_EQ(serve_asset("/other", no_page).status, 404);
}

// Nothing decoded is kept between requests: each answer holds its own bytes, whole and the
// same every time, also after an earlier answer has been freed.
TEST(AssetLookup, EachRequestGetsItsOwnWholeCopy) {
  // Freeing the first response before the third request shows no answer borrows memory from an
  // earlier one, and served_size is the length each decoded body must have.
  for (const AssetEntry& e : asset_entries()) {
    auto first = std::make_unique<cv::host::AssetResponse>(serve_asset(e.path));
    const auto again = serve_asset(e.path);
    ASSERT_EQ(first->status, 200) << e.path;
    EXPECT_EQ(first->body.size(), e.served_size) << e.path;
    EXPECT_EQ(first->body, again.body) << e.path;
    first.reset();
    EXPECT_EQ(serve_asset(e.path).body, again.body) << e.path;
  }
  EXPECT_EQ(serve_asset("/no-such-page").body, page());
}
