#include "serve/class_server.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

#include "platform/cp437.h"
#include "serve/pages.h"
#include "serve/serve_platform.h"
#include "serve/web_text.h"

namespace korvale {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

bool sameSecret(const std::string& given, const std::string& expected) {
  // Every byte of the expected secret is looked at, whatever is given.
  unsigned difference = given.size() == expected.size() ? 0u : 1u;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const char g = i < given.size() ? given[i] : '\0';
    difference |= static_cast<unsigned>(static_cast<unsigned char>(g) ^ static_cast<unsigned char>(expected[i]));
  }
  return difference == 0;
}

namespace {

struct Answer {
  http::status status = http::status::ok;
  std::string type = "text/html; charset=utf-8";
  std::string body;
  std::string location;     // a redirect's target
  std::string disposition;  // a download's file name
  bool close = false;       // the connection ends after the answer
};

Answer html(http::status status, std::string body) { return {status, "text/html; charset=utf-8", std::move(body), "", "", false}; }

Answer plain(http::status status, const std::string& title, const std::string& message) {
  return html(status, messagePage(title, message));
}

}  // namespace

struct ClassServer::Impl {
  class Session;

  Impl(ClassRoom& r, std::string t, MarksMaker csv, MarksMaker pdf, std::ostream& l, ServerLimits lim)
      : room(r), token(std::move(t)), marksCsv(std::move(csv)), marksPdf(std::move(pdf)), log(l), limits(lim) {}

  void accept();
  void beginStop();
  Answer route(const http::request<http::string_body>& request, std::shared_ptr<Session> session, bool& deferred);
  Answer teacher(const http::request<http::string_body>& request, std::string_view rest, std::string_view query);
  void queueSubmission(std::vector<FormField> form, std::shared_ptr<Session> session);
  void storeQueued();

  // The sessions go last (and their sockets before the io_context): a
  // session leaves the set when it ends.
  std::set<Session*> sessions;
  net::io_context io{1};
  tcp::acceptor acceptor{io};
  net::signal_set signals{io};
  ClassRoom& room;
  std::string token;
  MarksMaker marksCsv, marksPdf;
  std::ostream& log;
  ServerLimits limits;
  bool stopping = false;
  struct Queued {
    std::vector<FormField> form;
    std::shared_ptr<Session> session;
  };
  std::vector<Queued> queued;
  bool storePosted = false;
};

class ClassServer::Impl::Session : public std::enable_shared_from_this<Session> {
 public:
  Session(Impl& server, tcp::socket socket) : server_(server), stream_(std::move(socket)) { server_.sessions.insert(this); }
  ~Session() { server_.sessions.erase(this); }

  void start() { read(); }

  // Ends a connection that waits for a request it has not begun.
  void endIfWaiting() {
    if (!reading_ || !parser_ || parser_->got_some()) return;
    beast::error_code ignored;
    stream_.socket().close(ignored);
  }

  void answer(Answer a) {
    reading_ = false;
    auto response = std::make_shared<http::response<http::string_body>>(a.status, version_);
    response->set(http::field::server, "korvale");
    response->set(http::field::content_type, a.type);
    response->set(http::field::cache_control, "no-store");
    response->set("X-Content-Type-Options", "nosniff");
    response->set("Referrer-Policy", "no-referrer");
    response->set("X-Frame-Options", "DENY");
    response->set("Content-Security-Policy",
                  "default-src 'none'; style-src 'self'; script-src 'self'; connect-src 'self'; img-src 'self'; "
                  "form-action 'self'; frame-ancestors 'none'; base-uri 'none'");
    if (!a.location.empty()) response->set(http::field::location, a.location);
    if (!a.disposition.empty())
      response->set(http::field::content_disposition, "attachment; filename=\"" + a.disposition + "\"");
    response->body() = std::move(a.body);
    const bool close = a.close || !keepAlive_ || server_.stopping;
    response->keep_alive(!close);
    response->prepare_payload();
    stream_.expires_after(server_.limits.writeTime);
    http::async_write(stream_, *response,
                      [self = shared_from_this(), response, close](beast::error_code ec, std::size_t) {
                        if (ec || close || self->server_.stopping) {
                          self->finish();
                          return;
                        }
                        self->read();
                      });
  }

 private:
  void read() {
    if (server_.stopping) {
      finish();
      return;
    }
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(server_.limits.headerBytes));
    parser_->body_limit(server_.limits.bodyBytes);
    reading_ = true;
    stream_.expires_after(server_.limits.readTime);
    http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      self->onRead(ec);
    });
  }

  void onRead(beast::error_code ec) {
    reading_ = false;
    if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == net::error::operation_aborted ||
        ec == net::error::bad_descriptor || ec == net::error::connection_reset || ec == net::error::eof) {
      finish();
      return;
    }
    if (ec == http::error::body_limit) {
      answer({http::status::payload_too_large, "text/plain; charset=utf-8", "The request is too large.\n", "", "", true});
      return;
    }
    if (ec == http::error::header_limit) {
      answer({http::status::request_header_fields_too_large, "text/plain; charset=utf-8",
              "The request's head is too large.\n", "", "", true});
      return;
    }
    if (ec) {
      answer({http::status::bad_request, "text/plain; charset=utf-8", "The request is not HTTP.\n", "", "", true});
      return;
    }
    http::request<http::string_body> request = parser_->release();
    version_ = request.version();
    keepAlive_ = request.keep_alive();
    bool deferred = false;
    Answer a;
    try {
      a = server_.route(request, shared_from_this(), deferred);
    } catch (const std::exception& e) {
      server_.log << "korvale serve: " << e.what() << "\n";
      a = plain(http::status::internal_server_error, "Not done", "The server could not answer this request.");
    }
    if (!deferred) answer(std::move(a));
  }

  void finish() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.socket().close(ignored);
  }

  Impl& server_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_{8192};
  std::optional<http::request_parser<http::string_body>> parser_;
  bool reading_ = false;
  bool keepAlive_ = true;
  unsigned version_ = 11;
};

void ClassServer::Impl::accept() {
  acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
    if (ec == net::error::operation_aborted || stopping) return;
    if (!ec) {
      if (sessions.size() >= limits.connections) {
        beast::error_code ignored;
        socket.close(ignored);  // full: the client may try again
      } else {
        std::make_shared<Session>(*this, std::move(socket))->start();
      }
    }
    accept();
  });
}

void ClassServer::Impl::beginStop() {
  if (stopping) return;
  stopping = true;
  beast::error_code ignored;
  acceptor.close(ignored);
  signals.cancel(ignored);
  for (Session* s : std::vector<Session*>(sessions.begin(), sessions.end())) s->endIfWaiting();
}

namespace {

std::string_view pathOf(std::string_view target) { return target.substr(0, target.find('?')); }
std::string_view queryOf(std::string_view target) {
  const auto q = target.find('?');
  return q == std::string_view::npos ? std::string_view() : target.substr(q + 1);
}

bool isFormPost(const http::request<http::string_body>& request) {
  const auto type = request[http::field::content_type];
  const std::string_view t(type.data(), type.size());
  return t.substr(0, 33) == "application/x-www-form-urlencoded";
}

std::optional<std::size_t> exerciseIndex(std::string_view query, std::size_t count) {
  const auto x = queryValue(query, "x");
  if (!x) return std::size_t{0};
  std::size_t i = 0;
  for (char c : *x) {
    if (c < '0' || c > '9' || i > 1000) return std::nullopt;
    i = i * 10 + static_cast<std::size_t>(c - '0');
  }
  if (x->empty() || i >= count) return std::nullopt;
  return i;
}

}  // namespace

Answer ClassServer::Impl::route(const http::request<http::string_body>& request, std::shared_ptr<Session> session,
                                bool& deferred) {
  const std::string_view target(request.target().data(), request.target().size());
  if (target.empty() || target[0] != '/')
    return plain(http::status::bad_request, "Bad request", "The address is not one of this server's.");
  const std::string_view path = pathOf(target);
  const std::string_view query = queryOf(target);
  const bool get = request.method() == http::verb::get;
  const bool post = request.method() == http::verb::post;
  if (!get && !post) {
    Answer a = plain(http::status::method_not_allowed, "Not allowed", "This server takes GET and POST only.");
    return a;
  }

  if (path.substr(0, 9) == "/teacher/") return teacher(request, path.substr(9), query);

  if (get && path == "/") {
    const auto exercise = exerciseIndex(query, room.exercises().size());
    if (!exercise) return plain(http::status::bad_request, "No such exercise", "This class has no such exercise.");
    return html(http::status::ok, studentPage(room, *exercise));
  }
  if (get && path == "/style.css") return {http::status::ok, "text/css; charset=utf-8", kStyleSheet, "", "", false};
  if (get && path == "/app.js")
    return {http::status::ok, "text/javascript; charset=utf-8", kPageScript, "", "", false};
  if (get && path == "/check") {
    const auto cell = queryValue(query, "cell");
    const auto value = queryValue(query, "value");
    if (!cell || !value || (*cell != "number" && *cell != "time"))
      return {http::status::bad_request, "text/plain; charset=utf-8", "A cell check names the cell and its value.\n",
              "", "", false};
    return {http::status::ok, "application/json", cellCheckJson(*cell, *value), "", "", false};
  }
  if (get && path.substr(0, 8) == "/report/") {
    const StoredPlan* plan = room.planByReceipt(std::string(path.substr(8)));
    if (!plan) return plain(http::status::not_found, "No such report", "There is no report at this address.");
    return html(http::status::ok, room.reportsReleased() ? reportPage(room, *plan, false) : heldReportPage(room, *plan));
  }
  if (path == "/submit") {
    if (!post) return plain(http::status::method_not_allowed, "Not allowed", "A plan is sent with the page's form.");
    if (!isFormPost(request))
      return plain(http::status::unsupported_media_type, "Not a form", "A plan is sent with the page's form.");
    std::string problem;
    auto form = decodeForm(request.body(), problem);
    if (!form) return plain(http::status::bad_request, "Not stored", "The plan was not stored: " + problem + ".");
    deferred = true;
    queueSubmission(std::move(*form), std::move(session));
    return {};
  }
  return plain(http::status::not_found, "Not found", "There is no page at this address.");
}

Answer ClassServer::Impl::teacher(const http::request<http::string_body>& request, std::string_view rest,
                                  std::string_view query) {
  const auto slash = rest.find('/');
  const std::string given(rest.substr(0, slash));
  if (!sameSecret(given, token))
    return plain(http::status::forbidden, "Not allowed", "This is not the instructor's address.");
  const std::string base = "/teacher/" + token;
  const std::string_view what = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
  const std::string_view sub = what;
  const bool get = request.method() == http::verb::get;
  if (get && (sub.empty() || sub == "/")) return html(http::status::ok, instructorPage(room, base));
  if (get && sub == "/table.json") {
    const auto since = queryValue(query, "since");
    if (since && *since == std::to_string(room.version())) return {http::status::no_content, "application/json", "", "", "", false};
    return {http::status::ok, "application/json", classTableJson(room), "", "", false};
  }
  if (get && sub == "/report") {
    const auto name = queryValue(query, "student");
    const StoredPlan* plan = name ? room.planOf(*name) : nullptr;
    if (!plan) return html(http::status::not_found, messagePage("No such report", "No plan of that student is stored.", base));
    return html(http::status::ok, reportPage(room, *plan, false));
  }
  if (get && (sub == "/marks.csv" || sub == "/marks.pdf")) {
    const bool csv = sub == "/marks.csv";
    std::string bytes, error;
    if (room.plans().empty())
      return plain(http::status::conflict, "No marks yet", "No student has submitted a plan yet.");
    if (!(csv ? marksCsv : marksPdf)(bytes, error)) {
      log << "korvale serve: the marks could not be made: " << error << "\n";
      return plain(http::status::internal_server_error, "No marks", "The marks could not be made: " + error);
    }
    return {http::status::ok, csv ? "text/csv; charset=utf-8" : "application/pdf", std::move(bytes), "",
            csv ? "marks.csv" : "reports.pdf", false};
  }
  if (request.method() == http::verb::post && (sub == "/reopen" || sub == "/release")) {
    if (!isFormPost(request)) return plain(http::status::unsupported_media_type, "Not a form", "Use the page's buttons.");
    std::string problem;
    const auto form = decodeForm(request.body(), problem);
    if (!form) return plain(http::status::bad_request, "Not done", problem + ".");
    if (sub == "/reopen") {
      const std::string* name = formValue(*form, "student");
      if (!name || !room.reopen(*name))
        return html(http::status::not_found, messagePage("Not done", "No plan of that student is stored.", base));
    } else {
      room.releaseReports();
    }
    return {http::status::see_other, "text/plain; charset=utf-8", "", base, "", false};
  }
  return plain(http::status::not_found, "Not found", "There is no page at this address.");
}

void ClassServer::Impl::queueSubmission(std::vector<FormField> form, std::shared_ptr<Session> session) {
  queued.push_back({std::move(form), std::move(session)});
  if (storePosted) return;
  storePosted = true;
  // Everything that arrives before this runs is stored together.
  net::post(io, [this] { storeQueued(); });
}

void ClassServer::Impl::storeQueued() {
  storePosted = false;
  std::vector<Queued> batch = std::move(queued);
  queued.clear();
  std::vector<std::vector<FormField>> forms;
  for (Queued& q : batch) forms.push_back(std::move(q.form));
  std::vector<SubmitOutcome> outcomes;
  try {
    outcomes = room.submit(forms);
  } catch (const std::exception& e) {
    // Nothing of the batch was taken: every student is told so.
    log << "korvale serve: the plans could not be stored: " << e.what() << "\n";
    outcomes.assign(batch.size(), SubmitOutcome{SubmitOutcome::Kind::NotStored, e.what(), {}, 0});
  }
  for (std::size_t i = 0; i < batch.size(); ++i) {
    const SubmitOutcome& o = outcomes[i];
    Answer a;
    switch (o.kind) {
      case SubmitOutcome::Kind::Stored: {
        const StoredPlan& plan = room.plans().at(o.student);
        a = room.reportsReleased() ? html(http::status::ok, reportPage(room, plan, true))
                                   : Answer{http::status::see_other, "text/plain; charset=utf-8", "",
                                            "/report/" + plan.receipt, "", false};
        break;
      }
      case SubmitOutcome::Kind::BadCells: {
        const std::string* x = formValue(forms[i], "exercise");
        a = html(http::status::unprocessable_entity,
                 studentPage(room, x ? static_cast<std::size_t>(std::stoul(*x)) : 0, &forms[i], o.problems, o.message));
        break;
      }
      case SubmitOutcome::Kind::BadForm: a = plain(http::status::bad_request, "Not stored", "The plan was not stored: " + o.message + "."); break;
      case SubmitOutcome::Kind::Refused: a = plain(http::status::conflict, "Not stored", o.message); break;
      case SubmitOutcome::Kind::NotStored:
        log << "korvale serve: a plan was not stored: " << terminalSafeText(o.message) << "\n";
        a = plain(http::status::service_unavailable, "Not stored",
                  "Your plan could not be stored on the server. Please submit it again.");
        break;
    }
    batch[i].session->answer(std::move(a));
  }
}

ClassServer::ClassServer(ClassRoom& room, std::string token, MarksMaker marksCsv, MarksMaker marksPdf,
                         std::ostream& log, ServerLimits limits)
    : impl_(std::make_unique<Impl>(room, std::move(token), std::move(marksCsv), std::move(marksPdf), log, limits)) {}

ClassServer::~ClassServer() = default;

void ClassServer::listen(const std::string& host, std::uint16_t port) {
  beast::error_code ec;
  const auto address = net::ip::make_address(host, ec);
  if (ec) throw std::runtime_error(host + " is not an IP address (such as 127.0.0.1 or 0.0.0.0)");
  const tcp::endpoint endpoint(address, port);
  auto& a = impl_->acceptor;
  a.open(endpoint.protocol(), ec);
  if (!ec && reuseAddressIsSafe()) a.set_option(net::socket_base::reuse_address(true), ec);
  if (!ec) a.bind(endpoint, ec);
  if (!ec) a.listen(net::socket_base::max_listen_connections, ec);
  if (ec) throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port) + " (" + ec.message() + ")");
}

std::uint16_t ClassServer::port() const { return impl_->acceptor.local_endpoint().port(); }

void ClassServer::run(bool onSignals) {
  Impl& s = *impl_;
  if (onSignals) {
    for (int signal : stopSignals()) s.signals.add(signal);
    s.signals.async_wait([&s](beast::error_code ec, int) {
      if (!ec) s.beginStop();
    });
  }
  s.accept();
  s.io.run();
}

void ClassServer::stop() {
  net::post(impl_->io, [this] { impl_->beginStop(); });
}

}  // namespace korvale
