// The demo's page server: the filter sample page, the player it embeds, and the movie maker behind
// its "Make" button, on 127.0.0.1 only.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace glint {

struct TDemoServerOptions {
  int Port = 8080;                       // 0 picks a free port
  std::filesystem::path WebDir;          // holds index.html
  std::filesystem::path RuffleDir;       // holds ruffle.js and its parts; empty: no player
  std::filesystem::path MovieFile = "glintdemo.swf";
};

// Largest request body the server reads.
inline constexpr std::size_t kMaxRequestBody = 64 * 1024;

// The folder of the page: beside the executable's build folder, or the source tree it was built
// from. Empty when neither holds the page.
std::filesystem::path FindWebDir();

// Serves until the process is stopped. Prints the page's address on standard output once the port
// is bound. Returns a process exit code (non-zero when the port cannot be bound).
int RunDemoServer(const TDemoServerOptions& options);

// Builds the movie from the default inputs and writes it to `file`. Returns an exit code.
int MakeDemoMovieOnce(const std::filesystem::path& file);

}  // namespace glint
