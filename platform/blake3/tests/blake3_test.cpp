/*
 * Checks the wrapper against two fixed digests, and checks that input fed in pieces hashes like
 * the same input fed whole.
 */
#include "blake3/src/blake3.hpp"

#include <gtest/gtest.h>

#include <string>

TEST(Blake3, KnownAnswers) {
  struct Case {
    std::string input;
    std::string hex;
  };
  const Case cases[] = {
      {"", "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262"},
      {"abc", "6437b3ac38465133ffb63b75273a8db548c558465d79db03fd359c6cd5bd9d85"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(blake3::to_hex(blake3::hash(c.input)), c.hex);
  }
}

TEST(Blake3, PiecewiseUpdatesMatchOneShot) {
  // Long enough to span several 1024-byte chunks, so the SIMD paths run.
  std::string input;
  for (int i = 0; i < 10'000; ++i) input.push_back(static_cast<char>(i * 31));
  blake3::Hasher hasher;
  // The pieces are 3, 5000 and 4997 bytes, so both cuts, at 3 and 5003, fall inside a 1024-byte
  // chunk.
  hasher.update(std::string_view(input).substr(0, 3));
  hasher.update(std::string_view(input).substr(3, 5000));
  hasher.update(std::string_view(input).substr(5003));
  EXPECT_EQ(hasher.finalize(), blake3::hash(input));
}
