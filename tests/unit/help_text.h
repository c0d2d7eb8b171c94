// The help window as the tests expect it: its size and its ten lines of text,
// written out here rather than taken from the program, for the window's
// tests and the text layout's tests alike.
#pragma once

#include <string>
#include <vector>

namespace abc::help_text {

inline constexpr int kWidth = 300;
inline constexpr int kHeight = 134;

inline const std::vector<std::string> kLines = {"travail en cours",
                                                "",
                                                "",
                                                "",
                                                "sont réactives :",
                                                "",
                                                "",
                                                "les flèches du clavier",
                                                "",
                                                "la touche Echap ou Esc pour quitter"};

}  // namespace abc::help_text
