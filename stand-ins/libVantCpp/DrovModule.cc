/*
 * Builds a tree of geometry modules from text files. The constructor runs a Builder, whose
 * ReadFile() loads a file and passes a Lexer to ReadBody(); that fills in one module and calls
 * ReadDaughter() for each nested one. A daughter's body is a braced block or another file, so
 * these functions recurse. Once the whole tree is read, PlaceDaughters() turns values relative to
 * the mother into global ones, from the top down. Each module deletes its daughters, and malformed
 * input ends in an exception from Fail().
 */
#include "Geometry/DrovModule.hh"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "Utils/Exception.hh"

namespace {

// This also stops a file that includes itself: sixteen nested includes are accepted and the
// seventeenth fails.
const int kMaxIncludeDepth = 16;
// Guards against input that would exhaust the stack or never finish: a real detector
// tree is a few levels deep, holds hundreds of modules and fits in kilobytes.
const int kMaxTreeDepth = 1000;
const int kMaxModules = 100000;
// Applies to each file separately, not to their sum. The shift gives 16777216, the number shown in
// the message.
const std::uintmax_t kMaxFileBytes = 16u << 20;

const double kPi = std::acos(-1.0);

[[noreturn]] void Fail(const std::string& message) {
  throw VANT::Exceptions::Exception(VANT::Exceptions::recoverable, message, "DrovModule::DrovModule");
}

[[noreturn]] void Fail(const std::string& file, int line, const std::string& what) {
  Fail(file + ":" + std::to_string(line) + ": " + what);
}

// A word as it may be shown in a message: quoted, unprintable bytes escaped and, since
// a word of a binary file may be long, cut after max_length bytes.
std::string Shown(const std::string& word, std::size_t max_length = 40) {
  std::string shown = "'";
  for (std::size_t i = 0; i < word.size() && i < max_length; ++i) {
    const unsigned char c = static_cast<unsigned char>(word[i]);
    if (c >= 0x20 && c < 0x7f) {
      shown += static_cast<char>(c);
    } else {
      // Room for four characters, such as \x07, and the terminating zero.
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      shown += escaped;
    }
  }
  if (word.size() > max_length) shown += "...";
  return shown + "'";
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Keeps the trailing slash so that a file name can be appended directly: geo/top.dat gives geo/,
// while top.dat gives an empty string and so stays relative to the working directory.
std::string Folder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

struct Token {
  std::string text;
  int line = 0;
};

// Splits a module-tree file into words, braces standing alone; skips blanks and comments.
class Lexer {
 public:
  Lexer(std::string file, std::string text) : _file(std::move(file)), _text(std::move(text)) {}

  const std::string& file() const { return _file; }

  // False at the end of the file.
  bool Next(Token& token) {
    if (!Peek()) return false;
    // The moved-from token is not read again, since clearing the flag makes the next Peek() refill
    // it.
    token = std::move(_ahead);
    _has_ahead = false;
    return true;
  }

  // The next word without consuming it, or null at the end of the file.
  const Token* Peek() {
    // Reads at most one word ahead. The returned pointer aims at _ahead, so its contents are good
    // only until Next() is called.
    if (!_has_ahead) _has_ahead = Read(_ahead);
    return _has_ahead ? &_ahead : nullptr;
  }

 private:
  static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

  // The caller must have checked that _pos is inside the text. A single slash starts no comment,
  // so sub/part.dat stays one word, but sub//part.dat is cut after sub.
  bool CommentStarts() const {
    return _text[_pos] == '#' || (_text[_pos] == '/' && _pos + 1 < _text.size() && _text[_pos + 1] == '/');
  }

  bool Read(Token& token) {
    while (_pos < _text.size()) {
      // Tested before IsBlank(), which also accepts a newline and would skip it without counting
      // the line.
      if (_text[_pos] == '\n') {
        ++_line;
        ++_pos;
      } else if (IsBlank(_text[_pos])) {
        ++_pos;
      } else if (CommentStarts()) {
        while (_pos < _text.size() && _text[_pos] != '\n') ++_pos;
      } else {
        break;
      }
    }
    if (_pos >= _text.size()) return false;
    token.line = _line;
    const std::size_t start = _pos;
    if (_text[_pos] == '{' || _text[_pos] == '}') {
      ++_pos;
    } else {
      // A word needs no blank after it: "Module A{" gives Module, A and {. The skipping loop above
      // has ruled out a blank, brace or comment at the start, so at least one character is
      // consumed.
      while (_pos < _text.size() && !IsBlank(_text[_pos]) && _text[_pos] != '{' && _text[_pos] != '}' &&
             !CommentStarts())
        ++_pos;
    }
    token.text.assign(_text, start, _pos - start);
    return true;
  }

  std::string _file;
  std::string _text;
  std::size_t _pos = 0;
  int _line = 1;
  Token _ahead;
  bool _has_ahead = false;
};

// Factor to mm or to degrees; zero when word is no unit of that kind.
double LengthUnit(const std::string& word) {
  if (word == "mm") return 1.0;
  if (word == "cm") return 10.0;
  if (word == "m") return 1000.0;
  return 0.0;
}

double AngleUnit(const std::string& word) {
  if (word == "degree") return 1.0;
  if (word == "rad") return 180.0 / kPi;
  return 0.0;
}

bool ParseNumber(const std::string& word, double& value) {
  const char* begin = word.data();
  const char* end = word.data() + word.size();
  // from_chars takes no sign but '-'; a leading '+' is allowed, "+-1" is not.
  if (begin != end && *begin == '+' && begin + 1 != end && begin[1] != '-') ++begin;
  const auto result = std::from_chars(begin, end, value);
  // The whole word must be used up, so "10mm" is refused rather than read as 10. from_chars also
  // accepts inf and nan, which isfinite rejects.
  return result.ec == std::errc() && result.ptr == end && std::isfinite(value);
}

// rows[3*i+j] = element (i, j)
using Matrix = std::vector<double>;

Matrix Multiply(const Matrix& a, const Matrix& b) {
  Matrix product(9, 0.0);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) product[3 * i + j] += a[3 * i + k] * b[3 * k + j];
  return product;
}

// R = Rz * Ry * Rx, each an active right-handed rotation; angles in degrees.
Matrix LocalRotation(const VANT::ThreeVector& angles) {
  const double ax = angles.X() * kPi / 180.0, ay = angles.Y() * kPi / 180.0, az = angles.Z() * kPi / 180.0;
  const Matrix rx = {1, 0, 0, 0, std::cos(ax), -std::sin(ax), 0, std::sin(ax), std::cos(ax)};
  const Matrix ry = {std::cos(ay), 0, std::sin(ay), 0, 1, 0, -std::sin(ay), 0, std::cos(ay)};
  const Matrix rz = {std::cos(az), -std::sin(az), 0, std::sin(az), std::cos(az), 0, 0, 0, 1};
  // Rx acts on a vector first and Rz last. With angles (0, 0, 90) the direction (1, 0, 0) becomes
  // (0, 1, 0), up to rounding.
  return Multiply(rz, Multiply(ry, rx));
}

}  // namespace

// Reads module bodies from files into an existing tree; the tree owns every module
// as soon as it is made, so a fault thrown half way leaks nothing.
struct DrovModule::Builder {
  // Counts the top module from the start and runs across all included files, so at most 99999
  // modules can be added below the top.
  int modules = 1;

  // include_site names the file and line that named this file ("" for the top file).
  void ReadFile(DrovModule* module, const std::string& path, int include_depth, int tree_depth,
                const std::string& include_site) {
    // Every failure below starts with this text. Passing path.size() as the limit shows the path
    // uncut.
    const std::string cannot = include_site + "cannot read module-tree file " + Shown(path, path.size());
    std::error_code error;
    // With an error_code the check returns false instead of throwing, and it turns away
    // directories as well as missing files.
    if (path.empty() || !std::filesystem::is_regular_file(path, error)) Fail(cannot + ": no such file");
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) Fail(cannot + ": " + error.message());
    if (size > kMaxFileBytes) Fail(cannot + ": larger than " + std::to_string(kMaxFileBytes) + " bytes");
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail(cannot + ": cannot be opened");
    std::string text(static_cast<std::size_t>(size), '\0');
    in.read(&text[0], static_cast<std::streamsize>(size));
    // Fewer bytes may arrive than file_size() reported, for instance if the file shrank in
    // between; without this the text would end in zero bytes.
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (in.bad()) Fail(cannot + ": read error");
    Lexer lexer(path, std::move(text));
    ReadBody(module, lexer, include_depth, tree_depth, 0);
  }

  // Reads items up to the closing brace (open_line > 0) or the end of the file (open_line 0).
  void ReadBody(DrovModule* module, Lexer& lexer, int include_depth, int tree_depth, int open_line) {
    // Local to one body, so a repeated keyword is refused within a module while its daughters may
    // still set their own.
    bool have_position = false, have_rotation = false, have_dimensions = false;
    Token word;
    while (lexer.Next(word)) {
      if (word.text == "}") {
        // The lexer now stands just past the brace, where the mother's body goes on reading.
        if (open_line > 0) return;
        Fail(lexer.file(), word.line, "'}' without a matching '{'");
      } else if (word.text == "Position") {
        ReadTriple(lexer, word, have_position, LengthUnit, module->_position);
      } else if (word.text == "Rotation") {
        ReadTriple(lexer, word, have_rotation, AngleUnit, module->_rotation);
      } else if (word.text == "Dimensions") {
        ReadTriple(lexer, word, have_dimensions, LengthUnit, module->_dimensions);
      } else if (word.text == "Module") {
        ReadDaughter(module, lexer, word.line, include_depth, tree_depth);
      } else {
        Fail(lexer.file(), word.line, "unknown word " + Shown(word.text));
      }
    }
    if (open_line > 0)
      Fail(lexer.file(), open_line, "the block of module " + Shown(module->_name) + " is not closed by '}'");
  }

  void ReadTriple(Lexer& lexer, const Token& keyword, bool& seen, double (*unit_of)(const std::string&),
                  VANT::ThreeVector& out) {
    if (seen) Fail(lexer.file(), keyword.line, "a second " + keyword.text + " in one module");
    seen = true;
    double values[3];
    for (double& value : values) {
      Token number;
      if (!lexer.Next(number)) Fail(lexer.file(), keyword.line, "missing number after " + keyword.text);
      if (!ParseNumber(number.text, value))
        Fail(lexer.file(), number.line, "expected a number after " + keyword.text + ", found " + Shown(number.text));
    }
    double factor = 1.0;  // mm or degrees when no unit is given
    // The unit is optional and covers all three numbers: "Position 1 2 3 cm" stores 10, 20, 30. A
    // word that is no unit at all stays unread for ReadBody(), since it may be the next keyword.
    if (const Token* unit = lexer.Peek()) {
      if (unit_of(unit->text) != 0.0) {
        factor = unit_of(unit->text);
        Token consumed;
        // Comes after the factor is taken, because unit points at the lookahead word that this
        // call moves away.
        lexer.Next(consumed);
      } else if (LengthUnit(unit->text) != 0.0 || AngleUnit(unit->text) != 0.0) {
        Fail(lexer.file(), unit->line, "unit " + Shown(unit->text) + " does not fit " + keyword.text);
      }
    }
    out.SetXYZ(values[0] * factor, values[1] * factor, values[2] * factor);
  }

  void ReadDaughter(DrovModule* module, Lexer& lexer, int line, int include_depth, int tree_depth) {
    Token name;
    if (!lexer.Next(name) || name.text == "{" || name.text == "}")
      Fail(lexer.file(), line, "missing module name after Module");
    if (tree_depth + 1 > kMaxTreeDepth)
      Fail(lexer.file(), name.line, "modules nested more than " + std::to_string(kMaxTreeDepth) + " deep");
    if (++modules > kMaxModules) Fail(lexer.file(), name.line, "more than " + std::to_string(kMaxModules) + " modules");
    // Names are paths from the top: module B inside A of top.dat is called top.dat/A/B. The
    // unique_ptr owns the daughter until push_back, which may throw, has succeeded; from then on
    // the mother's list does.
    std::unique_ptr<DrovModule> owned(new DrovModule(module->_name + "/" + name.text, module));
    module->_daughters.push_back(owned.get());
    DrovModule* daughter = owned.release();

    const Token* next = lexer.Peek();
    // Without a brace the name doubles as the name of the file that holds the daughter's body.
    if (next != nullptr && next->text == "{") {
      Token brace;
      lexer.Next(brace);
      ReadBody(daughter, lexer, include_depth, tree_depth + 1, brace.line);
      return;
    }
    const std::string site = lexer.file() + ":" + std::to_string(name.line) + ": ";
    if (include_depth + 1 > kMaxIncludeDepth)
      Fail(site + Shown(name.text) + " is included more than " + std::to_string(kMaxIncludeDepth) + " levels deep");
    // The name is resolved against the folder of the including file: geo/top.dat naming
    // sub/part.dat reads geo/sub/part.dat.
    ReadFile(daughter, Folder(lexer.file()) + name.text, include_depth + 1, tree_depth + 1, site);
  }

  // Sets global values of the daughters only, so those of module must already be final when it is
  // called.
  static void PlaceDaughters(DrovModule* module) {
    for (DrovModule* daughter : module->_daughters) {
      const Matrix& rotation = module->_global_rotation;
      const VANT::ThreeVector& p = daughter->_position;
      const VANT::ThreeVector& origin = module->_global_position;
      // The daughter's position is turned by the mother's global rotation, then shifted by her
      // origin. With the mother at (100, 0, 0), turned by 90 degrees about z, a daughter at (10,
      // 0, 0) lands at (100, 10, 0).
      daughter->_global_position.SetXYZ(origin.X() + rotation[0] * p.X() + rotation[1] * p.Y() + rotation[2] * p.Z(),
                                        origin.Y() + rotation[3] * p.X() + rotation[4] * p.Y() + rotation[5] * p.Z(),
                                        origin.Z() + rotation[6] * p.X() + rotation[7] * p.Y() + rotation[8] * p.Z());
      // The mother's rotation stands on the left, so the daughter's angles are taken about the
      // mother's axes. It must be set before the recursive call, which reads it.
      daughter->_global_rotation = Multiply(rotation, LocalRotation(daughter->_rotation));
      PlaceDaughters(daughter);
    }
  }
};

DrovModule::DrovModule(const std::string& file_name) : _name(BaseName(file_name)) {
  try {
    Builder builder;
    builder.ReadFile(this, file_name, 0, 0, "");
    // Runs after all reading, since a module's Position or Rotation may appear in the file after
    // its daughters.
    Builder::PlaceDaughters(this);
  } catch (...) {
    // No destructor runs for a constructor that throws: free the part already built.
    for (DrovModule* daughter : _daughters) delete daughter;
    throw;
  }
}

DrovModule::DrovModule(const std::string& name, DrovModule* mother) : _name(name), _mother(mother) {}

DrovModule::~DrovModule() {
  // Recurses as deep as the tree, which kMaxTreeDepth bounds for trees read from files.
  for (DrovModule* daughter : _daughters) delete daughter;
}

DrovModule* DrovModule::daughter(int i) const {
  // Checked before the cast below, which would turn a negative index into a huge one.
  if (i < 0 || i >= numberOfDaughters()) return nullptr;
  return _daughters[static_cast<std::size_t>(i)];
}

// Compares the full path name, such as top.dat/A, and lists a module before those below it.
// Siblings may share a name, so several can match; with no match the result is empty. The tree
// keeps ownership of the modules returned.
std::vector<const DrovModule*> DrovModule::findModulesByName(const std::string& name) const {
  std::vector<const DrovModule*> found;
  if (_name == name) found.push_back(this);
  for (const DrovModule* daughter : _daughters) {
    const std::vector<const DrovModule*> below = daughter->findModulesByName(name);
    found.insert(found.end(), below.begin(), below.end());
  }
  return found;
}
