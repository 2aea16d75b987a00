// Prints the generated table, one word per line.
#include <iostream>
#include <string_view>

extern const std::string_view WORDS[];
extern const int WORD_COUNT;

int main() {
  for (int i = 0; i < WORD_COUNT; ++i) std::cout << WORDS[i] << '\n';
}
