// pwrite-pack BODY OUT            packs a raw template body (three texts, section 0, then
//                                 sections 1 to 21 each behind a byte 0x01) into a template
//                                 file: magic, checksum, scrambled body.
// pwrite-pack --source SRC OUT    compiles the readable template source first.
// pwrite-pack --compile SRC BODY  only compiles the source into a raw body.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "clpetal/template.h"
#include "common/cli.h"

namespace {

const talvo::cli::Usage kUsage = {
    "pwrite-pack",
    "usage: pwrite-pack BODY OUT\n"
    "       pwrite-pack --source SRC OUT\n"
    "       pwrite-pack --compile SRC BODY\n",
    "Makes template files (pwrite.dat) for the class diagram export.\n"
    "\n"
    "  BODY OUT            packs a raw template body (three texts, section 0, then sections 1\n"
    "                      to 21 each behind a byte 0x01) into a template file: magic,\n"
    "                      checksum, scrambled body\n"
    "  --source SRC OUT    compiles the readable template source (clpetal/template/pwrite.tpl)\n"
    "                      first, and checks that the packed file loads\n"
    "  --compile SRC BODY  only compiles the source into a raw body\n"};

// The whole file is read in binary; false only when it cannot be opened.
bool ReadFile(const char* path, std::string* data) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  data->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (int rc = talvo::cli::AnswerStandardOptions(kUsage, argc, argv); rc >= 0) return rc;
  // Any first argument starting with '-' must be --compile or --source, or it is rejected below.
  const bool option = argc >= 2 && argv[1][0] == '-';
  const bool compile_only = option && std::strcmp(argv[1], "--compile") == 0;
  // --compile counts as a source mode, so both options take SRC plus one more path: "pwrite-pack
  // --source a.tpl out.dat" has argc 4, reads argv[2] and writes argv[3], while the plain form has
  // argc 3.
  const bool source = compile_only || (option && std::strcmp(argv[1], "--source") == 0);
  if (option && !source) return talvo::cli::UnexpectedArgument(kUsage, argv[1]);
  if (argc != (source ? 4 : 3)) return talvo::cli::UsageError(kUsage, "wrong number of arguments");
  const char* in_path = argv[source ? 2 : 1];
  const char* out_path = argv[source ? 3 : 2];
  std::string input, body;
  if (!ReadFile(in_path, &input)) {
    std::fprintf(stderr, "pwrite-pack: cannot read %s\n", in_path);
    return 1;
  }
  if (source) {
    std::string error;
    if (!talvo::clpetal::CompileTemplateSource(input, &body, &error)) {
      std::fprintf(stderr, "pwrite-pack: %s: %s\n", in_path, error.c_str());
      return 1;
    }
  } else {
    body = input;
  }
  // --compile writes the raw body unpacked; the other two modes write the packed file.
  std::string file = compile_only ? body : talvo::clpetal::PackTemplate(body);
  // An oversized file is still written; the size is only a warning.
  if (!compile_only && file.size() > talvo::clpetal::kTemplateReadLimit)
    std::fprintf(stderr, "pwrite-pack: warning: %zu bytes, only %zu are read\n", file.size(),
                 talvo::clpetal::kTemplateReadLimit);
  // Only --source re-parses the packed result; a BODY given directly is packed without this check.
  if (source && !compile_only) {
    talvo::clpetal::Template check;
    if (!talvo::clpetal::ParseTemplate(file, &check)) {
      std::fprintf(stderr, "pwrite-pack: the packed template does not load\n");
      return 1;
    }
  }
  // trunc replaces an existing file; if the open fails, the write and close set the fail state
  // too, so the one check below covers open, write and close.
  std::ofstream out(out_path, std::ios::binary | std::ios::trunc);
  out.write(file.data(), static_cast<std::streamsize>(file.size()));
  out.close();  // what was only buffered can still fail here
  if (out.fail()) {
    std::fprintf(stderr, "pwrite-pack: cannot write %s\n", out_path);
    return 1;
  }
  return 0;
}
