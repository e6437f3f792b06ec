// kiln-i18n-pack: packs catalog files into one brotli stream with its slice table, written
// as a C++ source that a program compiles in.
//
//   kiln-i18n-pack --out catalogs.cpp --namespace app::embedded de=de.tsv fr=fr.tsv ...
//
// Every catalog is read as the program will read it; a file that is not UTF-8, a code the
// store reserves, or a row the reader would skip stops the build with the reason.

#include <brotli/encode.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "kiln_i18n/catalog.hpp"
#include "kiln_i18n/plural.hpp"
#include "kiln_text/utf8.hpp"

namespace {

struct Input {
  std::string code;
  std::string path;
};

// False means the file could not be opened or a read failed midway; an empty file is read
// successfully. Binary mode keeps the bytes the slice offsets count.
bool read_file(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Codes are lower case only, and the two the store reserves are refused. The code is later written
// into a C++ string literal without escaping, so this character set also keeps quotes and
// backslashes out.
bool valid_code(const std::string& code) {
  if (code.empty()) return false;
  for (const char c : code) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  }
  return code != "en" && code != "pseudo";
}

// An empty result means failure; it cannot be mistaken for success, because brotli writes at least
// one byte even for empty text.
std::string compress(const std::string& text) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
  // On entry size is the room in out; the encoder replaces it with the number of bytes written.
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT,
                             text.size(), reinterpret_cast<const std::uint8_t*>(text.data()), &size,
                             out.data())) {
    return {};
  }
  return std::string(reinterpret_cast<const char*>(out.data()), size);
}

void write_bytes(std::ostream& os, const std::string& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i % 16 == 0) os << "\n   ";
    // The inner cast matters where char is signed: byte E4 would otherwise print as 4294967268
    // instead of 228, and the generated array would not compile.
    os << ' ' << static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) << ',';
  }
  os << '\n';
}

// Returns the exit code, so main can report and leave in one statement.
int fail(const std::string& message) {
  std::cerr << "kiln-i18n-pack: " << message << '\n';
  return 1;
}

}  // namespace

// Runs in three stages: read the arguments, check and join all catalogs in memory, then write the
// output. The output file is opened only after the last check, so a refused run neither creates it
// nor overwrites an earlier one.
int main(int argc, char** argv) {
  std::string out_path;
  std::string ns;
  std::vector<Input> inputs;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--out" && i + 1 < argc) {
      out_path = argv[++i];
    } else if (arg == "--namespace" && i + 1 < argc) {
      ns = argv[++i];
    } else if (const auto eq = arg.find('='); eq != std::string::npos) {
      // The split is at the first "=", so a path may contain more of them.
      inputs.push_back({arg.substr(0, eq), arg.substr(eq + 1)});
    } else {
      return fail("unknown argument " + arg);
    }
  }
  if (out_path.empty() || ns.empty()) {
    return fail("usage: kiln-i18n-pack --out FILE --namespace NS [code=catalog]...");
  }

  std::string all;
  std::vector<std::pair<std::string, std::pair<std::size_t, std::size_t>>> slices;
  bool problems = false;
  for (const auto& input : inputs) {
    if (!valid_code(input.code)) return fail(input.code + ": not a catalog code of its own");
    std::string text;
    if (!read_file(input.path, text)) return fail(input.path + ": cannot be read");
    if (!kiln_text::valid_utf8(text)) return fail(input.path + ": not UTF-8");
    const auto plural = kiln_i18n::Plural::for_code(input.code);
    // A language without plural rules is parsed with one form per plural row.
    const auto parsed = kiln_i18n::catalog::parse(text, plural ? plural->categories().size() : 1);
    // Bad rows are printed without leaving the loop, so one run can name those of several files.
    for (const auto& p : parsed.problems) {
      std::cerr << input.path << ": " << p << '\n';
      problems = true;
    }
    // The range is taken before the text is appended, so all.size() is still this catalog's start.
    // Files of 100 and 50 bytes get 0 to 100 and 100 to 150, ends excluded.
    slices.push_back({input.code, {all.size(), all.size() + text.size()}});
    all += text;
  }
  if (problems) return fail("catalog rows the program would skip; mend them first");
  // Keeps every offset within 32 bits.
  if (all.size() > 0xFFFFFFFFu) return fail("the catalogs exceed 4 GiB");
  const std::string stream = compress(all);
  if (stream.empty()) return fail("brotli could not compress the catalogs");

  std::ostringstream os;
  os << "// Made by kiln-i18n-pack from the catalog files; edit those instead.\n"
        "#include <array>\n#include <cstdint>\n#include <span>\n\n"
        "#include \"kiln_i18n/pack.hpp\"\n\n"
     << "namespace " << ns << " {\nnamespace {\n\n"
     << "// " << all.size() << " bytes of catalog text.\nconstexpr std::uint8_t kStream[] = {";
  write_bytes(os, stream);
  // The doubled braces are needed because std::array wraps a plain array and each element is
  // itself a braced list.
  os << "};\n\nconstexpr std::array<kiln_i18n::pack::Slice, " << slices.size() << "> kSlices{{\n";
  for (const auto& [code, range] : slices) {
    os << "    {\"" << code << "\", " << range.first << "u, " << range.second << "u},\n";
  }
  os << "}};\n\n}  // namespace\n\n"
        "std::span<const std::uint8_t> catalog_stream() { return kStream; }\n"
        "std::span<const kiln_i18n::pack::Slice> catalog_slices() { return kSlices; }\n\n"
     << "}  // namespace " << ns << '\n';

  std::ofstream out(out_path, std::ios::binary | std::ios::trunc);
  out << os.str();
  // The flush brings out errors still held in the buffer. A failed open or write leaves the stream
  // in a failed state, so this one test covers them too.
  if (!out.flush()) return fail(out_path + ": cannot be written");
  return 0;
}
