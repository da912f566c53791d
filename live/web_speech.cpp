/*
 * Registers the two handlers through which the page asks whether speech can be heard and posts
 * audio to be acted on. A post takes the shared ear, turns the body into samples, hears them and
 * submits the result to the live flight. A failure of the ear, the decoding or the submission ends
 * the request with its reason as plain text.
 */
#include "live/web_speech.h"

#include <chrono>
#include <cmath>

#include "host/journal.h"
#include "speech/captain.h"

namespace live {

// The post handler keeps a reference to live, so the flight must outlive the server's handlers.
void add_speech_routes(http::Server &server, LiveFlight &live) {
  server.Get("/api/speech", [](const http::Request &, http::Response &res) {
    std::string error;
    if (!speech::shared_ear(&error)) {
      res.status = 503;
      res.set_content("no speech recogniser: " + error + "\n", "text/plain; charset=utf-8");
      return;
    }
    res.set_content("{\"ready\":true}", "application/json");
  });
  server.Post("/api/speech", [&live](const http::Request &req, http::Response &res) {
    const auto t0 = std::chrono::steady_clock::now();
    std::string error;
    speech::CaptainEar *ear = speech::shared_ear(&error);
    if (!ear) {
      res.status = 503;
      res.set_content("no speech recogniser: " + error + "\n", "text/plain; charset=utf-8");
      return;
    }
    std::vector<int16_t> pcm;
    if (!speech::read_posted_audio(req.body, &pcm, &error)) {
      res.status = 400;
      res.set_content(error + "\n", "text/plain; charset=utf-8");
      return;
    }
    const speech::Understood u = ear->hear(pcm);
    Input in;
    in.kind = Input::Speech;
    in.said = u.command;
    in.narrowband = u.narrowband;
    // Submitted even when no command was understood; an empty string back means it was taken.
    std::string why = live.submit(in);
    if (!why.empty()) {
      res.status = 503;
      res.set_content(why + "\n", "text/plain; charset=utf-8");
      return;
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    res.set_content("{\"heard\":" + host::json_quoted(u.heard) +
                        ",\"command\":" + (u.command ? host::json_quoted(u.command->words) : std::string("null")) +
                        ",\"narrowband\":" + (u.narrowband ? "true" : "false") + ",\"ms\":" + std::to_string(ms) +
                        ",\"ear_cpu_ms\":" + std::to_string(std::lround(u.seconds * 1000)) + "}",
                    "application/json");
  });
}

}  // namespace live
