// glintdemo: the filter sample page on http://127.0.0.1:8080/, or one movie with --once.
#include <charconv>
#include <cstring>
#include <iostream>
#include <string>

#include "demo/DemoServer.h"

namespace {

constexpr const char* kUsage =
    "usage: glintdemo [--port N] [--ruffle-dir DIR]\n"
    "       glintdemo --once\n"
    "Serves the filter sample page on 127.0.0.1 (port 8080 by default, 0 for any free port), or with\n"
    "--once builds the movie from the default inputs, writes glintdemo.swf and exits.\n";

// Usage errors exit with 2; runtime failures in main exit with 1.
int Fail(const std::string& message) {
  std::cerr << "glintdemo: " << message << "\n" << kUsage;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  glint::TDemoServerOptions options;
  bool once = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Advances i past the value it returns, so an option's value is never read as the next
    // argument. At the end of the list it returns null.
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (arg == "--once") {
      once = true;
    } else if (arg == "--port") {
      const char* text = value();
      int port = -1;
      if (!text) return Fail("--port needs a number");
      auto [end, ec] = std::from_chars(text, text + std::strlen(text), port);
      // from_chars must consume the whole text: "80x" fails on *end, "-1" parses but is below 0,
      // and "70000" is above 65535.
      if (ec != std::errc() || *end != '\0' || port < 0 || port > 65535)
        return Fail(std::string("--port ") + text + " is not a port number (0..65535)");
      options.Port = port;
    } else if (arg == "--ruffle-dir") {
      const char* text = value();
      if (!text) return Fail("--ruffle-dir needs a folder");
      options.RuffleDir = text;
    } else if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    } else {
      return Fail("unknown argument " + arg);
    }
  }
  // --once returns before the page is looked for, so it works without demo/web. --port and
  // --ruffle-dir are parsed but not used in that case.
  if (once) return glint::MakeDemoMovieOnce(options.MovieFile);

  options.WebDir = glint::FindWebDir();
  if (options.WebDir.empty()) {
    std::cerr << "glintdemo: cannot find the page (demo/web/index.html beside the build folder)\n";
    return 1;
  }
  // The default player folder is the npm package path under the page's folder.
  if (options.RuffleDir.empty()) options.RuffleDir = options.WebDir / "node_modules" / "@ruffle-rs" / "ruffle";
  std::error_code ec;
  if (!fs::is_regular_file(options.RuffleDir / "ruffle.js", ec)) {
    std::cerr << "glintdemo: no player in " << options.RuffleDir.string()
              << " (run scripts/setup.sh); the page builds and saves movies without showing them\n";
  }
  return glint::RunDemoServer(options);
}
