#pragma once
// A stand-in for the classifier service: POST /v1/systemone answers with whatever answer is set
// (the strict form by default); every other path is 404.
#include <mutex>
#include <string>

#include "standin/http_server.hpp"

namespace orv::standin {

// Canned answers: the strict form, the lenient form under "result", a server error, a body that
// is not JSON, and a good answer that comes only after three seconds.
Reply strict_answer();
Reply lenient_answer();
Reply server_error_answer();
Reply invalid_json_answer();
Reply slow_answer();
// A 200 answer with this JSON text as body.
Reply json_answer(std::string body);

class Classifier {
 public:
  explicit Classifier(Reply answer = strict_answer());

  void set_answer(Reply answer);
  bool running() const { return server_.running(); }
  std::string base_url() const { return server_.base_url(); }
  std::vector<Request> requests() const { return server_.requests(); }
  std::size_t hang_ups() const { return server_.hang_ups(); }

 private:
  Reply answer_for(const Request& r);

  std::mutex mu_;
  Reply answer_;
  HttpServer server_;  // last: it calls back into the members above until it stops
};

}  // namespace orv::standin
