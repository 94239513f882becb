#include "dbclimp/key_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace talvo::dbclimp {
namespace {

// The reference vectors of SipHash-2-4: key 00 01 ... 0f, messages 00 01 ... of each length.
TEST(SipHash24, ReferenceVectors) {
  const uint64_t k0 = 0x0706050403020100ULL, k1 = 0x0f0e0d0c0b0a0908ULL;
  std::string message;
  for (int i = 0; i < 15; ++i) message.push_back(static_cast<char>(i));
  EXPECT_EQ(SipHash24(k0, k1, ""), 0x726fdb47dd0e0e31ULL);
  EXPECT_EQ(SipHash24(k0, k1, message.substr(0, 1)), 0x74f839c593dc67fdULL);
  EXPECT_EQ(SipHash24(k0, k1, message.substr(0, 8)), 0x93f5f5799a932462ULL);
  EXPECT_EQ(SipHash24(k0, k1, message), 0xa129ca6149be45e5ULL);
}

// Keys chosen to land on one slot under a known hash key pile up there; an index keyed at
// random keeps them apart. Either way every key is found again.
TEST(KeyIndex, CraftedKeysDoNotPileUp) {
  const uint64_t k0 = 1, k1 = 2;
  std::vector<std::string> keys;
  for (uint64_t n = 0; keys.size() < 600; ++n) {
    std::string key = "key" + std::to_string(n);
    if ((SipHash24(k0, k1, key) & 4095) == 0) keys.push_back(key);
  }
  KeyIndex known(k0, k1), secret;
  for (KeyIndex* index : {&known, &secret}) {
    auto key_of = [&](uint32_t g) -> std::string_view { return keys[g]; };
    bool added = false;
    for (uint32_t i = 0; i < keys.size(); ++i) {
      EXPECT_EQ(index->Add(keys[i], key_of, &added), i);
      EXPECT_TRUE(added);
    }
    EXPECT_EQ(index->Add(keys[7], key_of, &added), 7u);
    EXPECT_FALSE(added);
    for (uint32_t i = 0; i < keys.size(); ++i) EXPECT_EQ(index->Find(keys[i], key_of), i);
    EXPECT_EQ(index->Find("no such key", key_of), KeyIndex::kNone);
  }
  EXPECT_GT(known.longest_probe(), 500u);
  EXPECT_LT(secret.longest_probe(), 40u);
}

}  // namespace
}  // namespace talvo::dbclimp
