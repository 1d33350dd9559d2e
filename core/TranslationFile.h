#pragma once
// The translation of a program's user interface: the file "<program>
// <language>.qm" beside the program. It is found by listing the folder and
// comparing the language without regard to ASCII case, so that the
// language's name (from a settings file or the command line) never becomes
// a path of its own.
//
//   const std::string path = FindTranslationFile(programFolder, "Vorn", "german");
//   if (!path.empty() && translator.load(QString::fromStdString(path))) ...

#include <string>
#include <vector>

// The file's path, or empty when the folder holds none for the language.
std::string FindTranslationFile(const std::string& folder, const std::string& program, const std::string& language);

// The languages the folder holds translations of, as the files name them
// ("German" for "Vorn German.qm"), sorted; empty when there are none.
std::vector<std::string> ListTranslationLanguages(const std::string& folder, const std::string& program);
