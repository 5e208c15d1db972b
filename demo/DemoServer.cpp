#include "demo/DemoServer.h"

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <regex>
#include <system_error>

#include "demo/DemoMovie.h"
#include "demo/PlayerAdapter.h"
#include "platform/Streams.h"

namespace glint {

namespace fs = std::filesystem;

namespace {

constexpr const char* kHost = "127.0.0.1";

// Writes through a temporary file beside the target, so a failed write never leaves half a movie.
void SaveMovie(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
  // The temporary name is the target plus ".part", so "glintdemo.swf" is written as
  // "glintdemo.swf.part", and only a finished write is renamed over the target.
  fs::path temp = file;
  temp += ".part";
  WriteWholeFile(temp.string(), bytes);
  std::error_code ec;
  fs::rename(temp, file, ec);
  if (ec) {
    fs::remove(temp, ec);
    throw EStreamError("cannot replace \"" + file.string() + "\"");
  }
}

std::string ContentType(const fs::path& file) {
  static const std::map<std::string, std::string> types = {
      {".js", "text/javascript; charset=utf-8"}, {".wasm", "application/wasm"}, {".map", "application/json"},
      {".html", "text/html; charset=utf-8"}};
  auto it = types.find(file.extension().string());
  return it != types.end() ? it->second : "application/octet-stream";
}

// Serves one regular file, or answers 404.
void ServeFile(const fs::path& file, httplib::Response& res) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) {
    res.status = 404;
    return;
  }
  try {
    std::vector<std::uint8_t> bytes = ReadWholeFile(file.string());
    res.set_content(std::string(bytes.begin(), bytes.end()), ContentType(file).c_str());
  } catch (const std::exception&) {
    res.status = 404;
  }
}

// The browser names the host it connected to: anything but this machine's loopback names means a
// page elsewhere reached us through a rebound DNS name.
bool HostIsLocal(const httplib::Request& req, int port) {
  const std::string host = req.get_header_value("Host");
  const std::string suffix = ":" + std::to_string(port);
  return host == "127.0.0.1" + suffix || host == "localhost" + suffix || host == "127.0.0.1" || host == "localhost";
}

// Draws the background colours: one generator for the process, seeded from the clock at start.
class TBackgroundColors {
 public:
  TBackgroundColors()
      : engine_(static_cast<std::uint32_t>(std::chrono::system_clock::now().time_since_epoch().count())) {}
  // Draws from 0 to 0xFFFFFE, so 0xFFFFFF is never returned.
  std::uint32_t Next() { return std::uniform_int_distribution<std::uint32_t>(0, 0xFFFFFE)(engine_); }

 private:
  std::mt19937 engine_;
};

}  // namespace

fs::path FindWebDir() {
  std::vector<fs::path> candidates;
  std::error_code ec;
  // Candidates are tried in order: the executable's folder/demo/web, its parent's demo/web, its
  // own web, then the source tree. If /proc/self/exe cannot be read, only the source tree is
  // tried.
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    fs::path dir = exe.parent_path();
    candidates = {dir / "demo" / "web", dir.parent_path() / "demo" / "web", dir / "web"};
  }
#ifdef GLINT_SOURCE_DIR
  candidates.push_back(fs::path(GLINT_SOURCE_DIR) / "demo" / "web");
#endif
  for (const fs::path& c : candidates)
    if (fs::is_regular_file(c / "index.html", ec)) return c;
  return {};
}

int MakeDemoMovieOnce(const fs::path& file) {
  try {
    TBackgroundColors colors;
    SaveMovie(file, BuildDemoMovie(TDemoInputs{}, colors.Next()));
    std::cout << "glintdemo: wrote " << file.string() << std::endl;
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "glintdemo: " << e.what() << std::endl;
    return 1;
  }
}

int RunDemoServer(const TDemoServerOptions& options) {
  httplib::Server server;
  std::mutex makeMutex;  // one movie at a time: the file and the generator are shared
  TBackgroundColors colors;
  int port = options.Port;

  server.set_payload_max_length(kMaxRequestBody);
  // port is captured by reference, so after bind_to_any_port fills it in, the Host check compares
  // against the port actually bound.
  server.set_pre_routing_handler([&port](const httplib::Request& req, httplib::Response& res) {
    if (HostIsLocal(req, port)) return httplib::Server::HandlerResponse::Unhandled;
    res.status = 403;
    res.set_content("This page is served to 127.0.0.1 only.", "text/plain; charset=utf-8");
    return httplib::Server::HandlerResponse::Handled;
  });
  server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    // Bodies a handler already set, such as the 403 notice or a make failure, are kept. Others get
    // plain text; for example, a 413 says "The request is larger than 64 KiB."
    if (!res.body.empty()) return;
    std::string text = res.status == 413 ? "The request is larger than " + std::to_string(kMaxRequestBody / 1024) +
                                               " KiB."
                                         : "HTTP " + std::to_string(res.status);
    res.set_content(text, "text/plain; charset=utf-8");
  });

  server.Get("/", [&](const httplib::Request&, httplib::Response& res) {
    ServeFile(options.WebDir / "index.html", res);
    res.set_header("Cache-Control", "no-store");
  });
  // The name must start with a letter, digit, underscore or dash and cannot hold a slash, so "..",
  // hidden files and subfolders never match.
  server.Get(R"(/ruffle/([A-Za-z0-9_-][A-Za-z0-9._-]*))", [&](const httplib::Request& req, httplib::Response& res) {
    if (options.RuffleDir.empty()) {
      res.status = 404;
      return;
    }
    ServeFile(options.RuffleDir / req.matches[1].str(), res);
  });
  server.Post("/make", [&](const httplib::Request& req, httplib::Response& res) {
    std::map<std::string, std::string, std::less<>> fields;
    for (const auto& [name, value] : req.params) fields.emplace(name, value);
    const TDemoInputs inputs = ReadDemoInputs(fields);
    std::lock_guard lock(makeMutex);
    try {
      std::vector<std::uint8_t> movie = BuildDemoMovie(inputs, colors.Next());
      TMemoryStream stream;
      stream.Write(movie.data(), movie.size());
      // LoadMovieFromStream reads from the current position to the end. Without this seek it would
      // get 0 bytes and fail the 8-byte header check.
      stream.Seek(0, TSeekOrigin::Begin);
      std::vector<std::uint8_t> forPlayer = LoadMovieFromStream(stream);
      // The movie is saved only after the player conversion succeeds, so a movie the conversion
      // rejects never replaces the file.
      SaveMovie(options.MovieFile, movie);
      res.set_content(std::string(forPlayer.begin(), forPlayer.end()), "application/x-shockwave-flash");
      res.set_header("Cache-Control", "no-store");
    } catch (const std::exception& e) {
      res.status = 500;
      res.set_content(std::string("Make failed: ") + e.what(), "text/plain; charset=utf-8");
    }
  });

  if (port == 0) {
    // Gives the chosen port or a negative number. Both failure forms are folded into 0 so one
    // check handles them, and the message shows the port that was requested.
    port = server.bind_to_any_port(kHost);
    if (port < 0) port = 0;
  } else if (!server.bind_to_port(kHost, port)) {
    port = 0;
  }
  if (port == 0) {
    std::cerr << "glintdemo: cannot listen on " << kHost << ":" << options.Port << std::endl;
    return 1;
  }
  std::cout << "Glintdemo: http://" << kHost << ":" << port << "/" << std::endl;
  return server.listen_after_bind() ? 0 : 1;
}

}  // namespace glint
