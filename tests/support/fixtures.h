// fixtures.h - small helpers shared by the tests: temporary working directories and files.
#pragma once
#include <string>

// A fresh temporary directory that becomes the working directory for the fixture's life, and is
// removed (with everything in it) afterwards; the previous working directory is restored.
class TempWorkDir {
 public:
  TempWorkDir();
  ~TempWorkDir();
  TempWorkDir(const TempWorkDir&) = delete;
  TempWorkDir& operator=(const TempWorkDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string previous_;
};

// Writes bytes to a file (creating parent folders); returns false on failure.
bool WriteFile(const std::string& path, const std::string& bytes);
// Reads a whole file; empty when missing.
std::string ReadFile(const std::string& path);
