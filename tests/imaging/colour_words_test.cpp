// The colour pass into the view's words: every way the processor has gives the words of one
// look-up per channel, for any tables, pixel counts and positions in a row.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "imaging/resample_kernels.h"

namespace zelko::kernels {
namespace {

std::vector<std::uint32_t> Words(WordsPath path, const std::vector<std::uint8_t>& bgr, int first,
                                 int count, const ColourTables& t) {
  const WordTables w = MakeWordTables(t);
  // One word either side, to see that nothing is written outside the count.
  std::vector<std::uint32_t> out(static_cast<std::size_t>(count) + 2, 0x12345678u);
  BgrToWordsOn(path, bgr.data() + 3 * first, out.data() + 1, count, t, w);
  return out;
}

TEST(ColourWords, EveryWayGivesTheWordsOfOneLookupPerChannel) {
  std::mt19937 rng(7);
  // Pixels with every value in each channel, then random ones.
  std::vector<std::uint8_t> bgr(3 * 2000);
  for (std::size_t i = 0; i < bgr.size(); ++i)
    bgr[i] = static_cast<std::uint8_t>(i < 768 ? i / 3 : rng());

  std::vector<std::pair<std::string, ColourTables>> tables;
  tables.emplace_back("identity", IdentityTables());
  ColourTables random{}, one{}, zero{}, full{};
  for (int v = 0; v < 256; ++v) {
    random.blue[v] = static_cast<std::uint8_t>(rng());
    random.green[v] = static_cast<std::uint8_t>(rng());
    random.red[v] = static_cast<std::uint8_t>(rng());
    one.blue[v] = one.green[v] = one.red[v] = static_cast<std::uint8_t>(rng());
    zero.blue[v] = zero.green[v] = zero.red[v] = 0;
    full.blue[v] = full.green[v] = full.red[v] = 255;
  }
  tables.emplace_back("three random tables", random);
  tables.emplace_back("one random table", one);
  tables.emplace_back("all 0", zero);
  tables.emplace_back("all 255", full);
  for (double strength : {0.0, 0.01, 0.5, 1.0})
    tables.emplace_back("contrast " + std::to_string(strength),
                        BuildColourTables(true, false, strength, 0, 0, 0));
  tables.emplace_back("contrast and balance", BuildColourTables(true, true, 0.7, 40, -3, -128));

  // By hand: the identity makes 0xFFRRGGBB of the bytes as they lie.
  const std::vector<std::uint8_t> px = {0x01, 0x80, 0xFF, 0x7F, 0x00, 0x81};
  EXPECT_EQ(Words(WordsPath::kLookup, px, 0, 2, IdentityTables()),
            (std::vector<std::uint32_t>{0x12345678u, 0xFFFF8001u, 0xFF81007Fu, 0x12345678u}));

  int compared = 0;
  for (WordsPath path : {WordsPath::kBytePermute}) {
    if (!HasWordsPath(path)) continue;
    for (const auto& [name, t] : tables) {
      // Short runs, the tails after whole blocks, starts at any byte.
      for (int count : {0, 1, 15, 16, 17, 31, 32, 33, 63, 64, 65, 95, 100, 256, 1000, 1990}) {
        for (int first : {0, 1, 5}) {
          ASSERT_EQ(Words(path, bgr, first, count, t),
                    Words(WordsPath::kLookup, bgr, first, count, t))
              << "way " << static_cast<int>(path) << ", " << name << ", " << count
              << " pixels from " << first;
          ++compared;
        }
      }
    }
  }
  if (compared == 0) GTEST_SKIP() << "this processor has only the look-up per channel";
}

}  // namespace
}  // namespace zelko::kernels
