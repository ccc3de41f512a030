#include "OrvelCore/Team/TeamKeychain.hpp"

#include <gtest/gtest.h>

#include "Support/MemoryKeychain.hpp"

namespace tovrin {
namespace {

TEST(TeamKeychainTests, keepsOneKeyPairAndOneSession) {
    MemoryKeychain store;
    const TeamKeychain keychain(store);
    EXPECT_EQ(keychain.keys(), std::nullopt);

    keychain.saveKeys({"AKIA1", " secret with spaces "});
    EXPECT_EQ(keychain.keys(), (TeamKeychain::Keys{"AKIA1", " secret with spaces "}));
    EXPECT_EQ(store.label(TeamKeychain::storageService(), "AKIA1"), "Tovrin team storage");
    keychain.saveKeys({"AKIA2", "second"});
    EXPECT_EQ(keychain.keys(), (TeamKeychain::Keys{"AKIA2", "second"}));
    EXPECT_EQ(store.readAll(TeamKeychain::storageService()).size(), 1u);

    keychain.saveSession("token-1", "w1");
    keychain.saveSession("token-2", "w2");
    EXPECT_EQ(keychain.session(), "token-2");
    EXPECT_EQ(keychain.sessionWorkspace(), "w2");
    EXPECT_EQ(store.label(TeamKeychain::sessionService(), "w2"), "Tovrin team session");

    keychain.deleteKeys();
    EXPECT_EQ(keychain.keys(), std::nullopt);
    EXPECT_EQ(keychain.session(), "token-2");
    keychain.deleteSession();
    keychain.deleteSession();
    EXPECT_EQ(keychain.session(), std::nullopt);
}

TEST(TeamKeychainTests, readsNothingUnusable) {
    MemoryKeychain store;
    const TeamKeychain keychain(store);
    store.write(TeamKeychain::storageService(), "", "secret", "");
    EXPECT_EQ(keychain.keys(), std::nullopt) << "an item without an access key";
    store.removeAll(TeamKeychain::storageService());
    store.write(TeamKeychain::sessionService(), "w1", "\xff\xfe", "");
    EXPECT_EQ(keychain.session(), std::nullopt) << "a token that is not UTF-8";
}

// Without a reachable keyring, reads give nothing and saves fail with its message; a failed
// save keeps the pair that was there.
TEST(TeamKeychainTests, failsSavesWithoutAKeyring) {
    MemoryKeychain store;
    const TeamKeychain keychain(store);
    keychain.saveKeys({"AKIA1", "old"});
    store.locked = true;
    EXPECT_EQ(keychain.keys(), std::nullopt);
    EXPECT_THROW(keychain.saveKeys({"AKIA2", "new"}), KeychainError);
    EXPECT_NO_THROW(keychain.deleteKeys());
    store.locked = false;
    EXPECT_EQ(keychain.keys(), (TeamKeychain::Keys{"AKIA1", "old"}));
}

} // namespace
} // namespace tovrin
