// secret_get / secret_set / secret_delete against a real Secret Service. Run inside
// scripts/with-test-session.sh (private bus, unlocked gnome-keyring); skipped without a
// session bus. Cases that lock the keyring or cut the bus run in a child process of
// their own, in a session of their own, so they cannot disturb the others.
#include "commands/command_bodies.h"

#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace cv::commands {
namespace {

// Names the variable a child process reads to learn which SecretStoreIsolated case to run. Without
// it, every isolated case skips.
const char* kIsolatedCase = "CV_SECRET_ISOLATED_CASE";

// Only checks that the address is set, not that a bus answers there.
bool have_session_bus() { return std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr; }

// The do/while(0) makes the macro one statement. GTEST_SKIP returns from the test body, so nothing
// after it runs.
#define REQUIRE_SESSION_BUS()                                                    \
  do {                                                                           \
    if (!have_session_bus()) GTEST_SKIP() << "no session bus (DBUS_SESSION_BUS_ADDRESS)"; \
  } while (0)

// Keys of their own per process, so reruns and parallel runs never share entries.
std::string test_key(const std::string& name) {
  // Keys take the form "cv-test-<pid>-<name>", for example cv-test-4242-round.
  return "cv-test-" + std::to_string(::getpid()) + "-" + name;
}

// The schema and attributes the store uses, to plant items it did not write itself.
const SecretSchema* store_schema() {
  // Static, so the returned pointer stays valid. The attribute list ends with a null-named entry,
  // and it must match the store's schema name and attributes or planted items would not be found.
  static const SecretSchema schema = {
      "com.corvane.studio.Secret",
      SECRET_SCHEMA_NONE,
      {
          {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
      },
  };
  return &schema;
}

// Stores raw bytes straight through libsecret, bypassing secret_set, so the value can be bytes
// secret_set would never write.
void plant_raw_secret(const std::string& key, const std::string& bytes) {
  GError* error = nullptr;
  SecretValue* value = secret_value_new(bytes.data(), static_cast<gssize>(bytes.size()),
                                        "application/octet-stream");
  GHashTable* attrs = secret_attributes_build(store_schema(), "service", "com.corvane.studio",
                                              "account", key.c_str(), nullptr);
  secret_service_store_sync(nullptr, store_schema(), attrs, SECRET_COLLECTION_DEFAULT, "raw",
                            value, nullptr, &error);
  // Attributes and value are released before the check, so a failing ASSERT does not skip their
  // release; error->message is read only on failure.
  g_hash_table_unref(attrs);
  secret_value_unref(value);
  ASSERT_EQ(error, nullptr) << error->message;
}

// When the outcome is not ok, records a failure with its error text but still returns the value,
// so the caller's own comparison also runs.
Json expect_ok(const CommandOutcome& outcome) {
  EXPECT_TRUE(outcome.ok) << outcome.error;
  return outcome.value;
}

// Runs one isolated case of this binary in a child process with `env` added; the case
// itself is the SecretStoreIsolated test of that name. Returns the child's exit status.
int run_isolated(const std::string& case_name, bool in_new_session, const char* bus_address) {
  // readlink adds no terminator; the zeroed buffer and the one byte held back keep self
  // NUL-terminated.
  char self[4096] = {};
  if (::readlink("/proc/self/exe", self, sizeof(self) - 1) <= 0) return -1;
  const pid_t pid = ::fork();
  // Child branch: environment changes here affect only the child, and the parent waits for it
  // below.
  if (pid == 0) {
    ::setenv(kIsolatedCase, case_name.c_str(), 1);
    if (bus_address) ::setenv("DBUS_SESSION_BUS_ADDRESS", bus_address, 1);
    // With a display the keyring would put up an unlock prompt and wait for a person.
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    // The filter runs just the named isolated case; is_isolated_run then lets it run in the child
    // and makes it skip in any other run.
    const std::string filter = "--gtest_filter=SecretStoreIsolated." + case_name;
    // With in_new_session the child runs through this script, which gives it a private bus and
    // keyring, so locking or deleting collections there leaves the parent's session untouched.
    const std::string script = std::string(CV_TEST_SOURCE_DIR) + "/../../scripts/with-test-session.sh";
    if (in_new_session) {
      ::execl(script.c_str(), script.c_str(), self, filter.c_str(), nullptr);
    } else {
      ::execl(self, self, filter.c_str(), nullptr);
    }
    // Reached only if execl failed; _exit ends the child without running the exit handlers it
    // inherited through fork.
    std::perror("exec");
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // 0 means the child's test passed. A death by signal maps to 128 plus the signal number, so it
  // can never read as 0.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The variable must be set and must equal this case's name.
bool is_isolated_run(const char* case_name) {
  const char* selected = std::getenv(kIsolatedCase);
  return selected && std::string(selected) == case_name;
}

// Deleting first makes the first get see no entry whatever earlier runs left. A missing entry
// reads as JSON null, and set and delete reply with null.
TEST(SecretStore, SetGetReplaceDeleteRoundTrip) {
  REQUIRE_SESSION_BUS();
  const std::string key = test_key("round");
  expect_ok(secret_delete({key}));
  EXPECT_EQ(expect_ok(secret_get({key})), nullptr);

  EXPECT_EQ(expect_ok(secret_set({key, "first"})), nullptr);
  EXPECT_EQ(expect_ok(secret_get({key})), "first");
  // The replacement holds a four-byte character and quotes, which must come back byte for byte.
  expect_ok(secret_set({key, "kedua \xF0\x9F\x94\x91 \"quoted\""}));
  EXPECT_EQ(expect_ok(secret_get({key})), "kedua \xF0\x9F\x94\x91 \"quoted\"");

  EXPECT_EQ(expect_ok(secret_delete({key})), nullptr);
  EXPECT_EQ(expect_ok(secret_get({key})), nullptr);
  // Deleting what is not there succeeds, twice over.
  EXPECT_EQ(expect_ok(secret_delete({key})), nullptr);
}

// An empty value is a stored value distinct from null, and the empty string is a usable key.
TEST(SecretStore, EmptyValueAndEmptyKeyAreValues) {
  REQUIRE_SESSION_BUS();
  const std::string key = test_key("empty");
  expect_ok(secret_set({key, ""}));
  EXPECT_EQ(expect_ok(secret_get({key})), "");
  expect_ok(secret_delete({key}));

  expect_ok(secret_set({"", "for the empty key"}));
  EXPECT_EQ(expect_ok(secret_get({""})), "for the empty key");
  expect_ok(secret_delete({""}));
  EXPECT_EQ(expect_ok(secret_get({""})), nullptr);

  // Keys are told apart exactly: a prefix of a stored key finds nothing.
  expect_ok(secret_set({key + "x", "long"}));
  EXPECT_EQ(expect_ok(secret_get({key})), nullptr);
  expect_ok(secret_delete({key + "x"}));
}

// A key may have 513 characters. A value may have 1280 UTF-16 code units: 1280 'a' fit but 1281 do
// not, 640 four-byte characters (2 units each) fit, and 1280 two-byte 'é' (one unit each) fit
// despite being 2560 bytes.
TEST(SecretStore, LimitsAreCheckedBeforeTheStore) {
  REQUIRE_SESSION_BUS();
  const std::string key_text = "Attribute 'user' is longer than platform limit of 513 chars";
  const std::string value_text =
      "Attribute 'password encoded as UTF-16' is longer than platform limit of 2560 chars";
  const std::string prefix = test_key("");
  // Pads the prefix with 'k' to exactly 513 characters; key_over is 514.
  const std::string key_at_limit = prefix + std::string(513 - prefix.size(), 'k');
  const std::string key_over = key_at_limit + "k";

  // All three commands refuse the over-long key with the same text.
  EXPECT_EQ(secret_set({key_over, "v"}).error, key_text);
  EXPECT_EQ(secret_get({key_over}).error, key_text);
  EXPECT_EQ(secret_delete({key_over}).error, key_text);

  const std::string astral = "\xF0\x9F\x94\x91";  // two UTF-16 code units
  auto repeat = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  const struct {
    std::string value;
    bool fits;
  } values[] = {
      {std::string(1280, 'a'), true},
      {std::string(1281, 'a'), false},
      {repeat(astral, 640), true},
      {repeat(astral, 640) + "a", false},
      {repeat(astral, 1280), false},
      {repeat("\xC3\xA9", 1280), true},  // two bytes, one code unit each
  };
  for (const auto& v : values) {
    SCOPED_TRACE(v.value.size());
    // Every fitting value overwrites the previous one at the same key, so the get that follows
    // sees the value just set.
    CommandOutcome outcome = secret_set({key_at_limit, v.value});
    if (v.fits) {
      EXPECT_TRUE(outcome.ok) << outcome.error;
      EXPECT_EQ(expect_ok(secret_get({key_at_limit})), v.value);
    } else {
      EXPECT_EQ(outcome.error, value_text);
    }
  }
  expect_ok(secret_delete({key_at_limit}));
}

// Stored bytes include 0xFF, 0xFE and a NUL; the read must fail with this text rather than repair
// them.
TEST(SecretStore, StoredBytesThatAreNotUtf8FailTheRead) {
  REQUIRE_SESSION_BUS();
  const std::string key = test_key("binary");
  plant_raw_secret(key, std::string("ok\xFF\xFE\0x", 6));
  CommandOutcome outcome = secret_get({key});
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.error, "Data is not UTF-8 encoded");
  expect_ok(secret_delete({key}));
}

// Cut at its NUL, the key would name the plain key's entry.
TEST(SecretStore, KeyWithNulNeverReachesAnotherKey) {
  REQUIRE_SESSION_BUS();
  const std::string key = test_key("nul");
  expect_ok(secret_set({key, "plain"}));
  // The explicit length 5 keeps the NUL and "tail" in the string.
  const std::string with_nul = key + std::string("\0tail", 5);
  const std::string refusal = "Platform secure storage failure: the key contains a NUL character";
  EXPECT_EQ(secret_get({with_nul}).error, refusal);
  EXPECT_EQ(secret_set({with_nul, "other"}).error, refusal);
  EXPECT_EQ(secret_delete({with_nul}).error, refusal);
  // The plain key's entry is unchanged by the refused set and delete.
  EXPECT_EQ(expect_ok(secret_get({key})), "plain");
  expect_ok(secret_delete({key}));
}

// Locking the keyring would affect every other test, so the case runs in a child with a session of
// its own.
TEST(SecretStore, LockedKeyringFailsInsteadOfReadingAsAbsent) {
  REQUIRE_SESSION_BUS();
  EXPECT_EQ(run_isolated("LockedKeyring", true, nullptr), 0);
}

TEST(SecretStore, KeyringWithoutDefaultCollectionFailsLikeALockedOne) {
  REQUIRE_SESSION_BUS();
  EXPECT_EQ(run_isolated("NoDefaultCollection", true, nullptr), 0);
}

TEST(SecretStore, UnreachableBusFailsWithTheAccessText) {
  REQUIRE_SESSION_BUS();
  // The address points at a socket that does not exist, so nothing can be changed and the child
  // execs this binary directly, with no new session.
  EXPECT_EQ(run_isolated("NoBus", false, "unix:path=/nonexistent/cv-test-bus"), 0);
}

TEST(SecretStoreIsolated, LockedKeyring) {
  if (!is_isolated_run("LockedKeyring")) GTEST_SKIP() << "runs only as a child of its SecretStore case";
  const std::string key = test_key("locked");
  expect_ok(secret_set({key, "hidden"}));

  GError* error = nullptr;
  // Loads collections so the default collection and its locked state can be read.
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, &error);
  ASSERT_NE(service, nullptr) << error->message;
  SecretCollection* collection = secret_collection_for_alias_sync(
      service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
  ASSERT_NE(collection, nullptr);
  // Locking takes a list; the list only borrows the collection pointer, and g_list_free frees just
  // the list nodes.
  GList* objects = g_list_append(nullptr, collection);
  secret_service_lock_sync(service, objects, nullptr, nullptr, &error);
  g_list_free(objects);
  ASSERT_EQ(error, nullptr) << error->message;
  // Confirms the lock took effect before judging the commands.
  ASSERT_TRUE(secret_collection_get_locked(collection));

  // Locked means unknown, never "no entry": reads, writes and deletes all fail.
  const std::string prefix = "Couldn't access platform secure storage: ";
  const std::string missing = test_key("never-set");
  // All five outcomes are computed in order while the array is built, after the lock.
  const struct {
    const char* what;
    CommandOutcome outcome;
  } cases[] = {
      {"get stored", secret_get({key})},
      {"get missing", secret_get({missing})},
      {"set stored", secret_set({key, "new"})},
      {"delete stored", secret_delete({key})},
      {"delete missing", secret_delete({missing})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(c.outcome.ok) << c.outcome.value.dump();
    // rfind(prefix, 0) == 0 is a starts-with test.
    EXPECT_EQ(c.outcome.error.rfind(prefix, 0), 0u) << c.outcome.error;
  }
  g_object_unref(collection);
  g_object_unref(service);
}

TEST(SecretStoreIsolated, NoDefaultCollection) {
  if (!is_isolated_run("NoDefaultCollection")) GTEST_SKIP() << "runs only as a child of its SecretStore case";
  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
  ASSERT_NE(service, nullptr) << error->message;
  SecretCollection* collection = secret_collection_for_alias_sync(
      service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
  ASSERT_NE(collection, nullptr);
  // Deletes the default collection inside the child's private session.
  secret_collection_delete_sync(collection, nullptr, &error);
  ASSERT_EQ(error, nullptr) << error->message;
  g_object_unref(collection);
  collection = secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE,
                                                nullptr, &error);
  // The default alias must no longer resolve once the collection is gone.
  ASSERT_EQ(collection, nullptr);
  g_object_unref(service);

  // The exact text is expected for set, get and delete alike.
  const std::string text = "Couldn't access platform secure storage: there is no default collection";
  const std::string key = test_key("no-default");
  const struct {
    const char* what;
    CommandOutcome outcome;
  } cases[] = {
      {"set", secret_set({key, "v"})},
      {"get", secret_get({key})},
      {"delete", secret_delete({key})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(c.outcome.ok) << c.outcome.value.dump();
    EXPECT_EQ(c.outcome.error, text);
  }
}

TEST(SecretStoreIsolated, NoBus) {
  if (!is_isolated_run("NoBus")) GTEST_SKIP() << "runs only as a child of its SecretStore case";
  const std::string prefix = "Couldn't access platform secure storage: ";
  // No store can be reached over the unreachable bus, so the fixed key "session" touches nothing.
  const CommandOutcome outcomes[] = {secret_get({"session"}), secret_set({"session", "v"}),
                                     secret_delete({"session"})};
  for (const auto& outcome : outcomes) {
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error.rfind(prefix, 0), 0u) << outcome.error;
    // Some detail must follow the prefix.
    EXPECT_GT(outcome.error.size(), prefix.size());
  }
}

}  // namespace
}  // namespace cv::commands
