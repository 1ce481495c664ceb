#include "platform/cups_job.h"

#include <cups/cups.h>
#include <dlfcn.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <iterator>
#include <string_view>
#include <type_traits>
#include <utility>

namespace tf::platform {
namespace {

// The functions of libcups the program calls, each once: the list makes
// both the pointers of CupsLibrary and the look-ups that fill them.
#define TF_CUPS_FUNCTIONS(X) \
  X(ippPort)                 \
  X(httpConnect2)            \
  X(httpClose)               \
  X(httpAddrFreeList)        \
  X(cupsLastError)           \
  X(cupsEncryption)          \
  X(ippErrorString)          \
  X(httpSetTimeout)          \
  X(httpGetFd)               \
  X(httpAddrLength)          \
  X(httpAddrGetList)         \
  X(httpAddrFamily)          \
  X(cupsWriteRequestData)    \
  X(cupsStartDestDocument)   \
  X(cupsSetPasswordCB2)      \
  X(cupsServer)              \
  X(cupsLastErrorString)     \
  X(cupsGetNamedDest)        \
  X(cupsFreeDests)           \
  X(cupsFreeDestInfo)        \
  X(cupsFinishDestDocument)  \
  X(cupsCreateDestJob)       \
  X(cupsCopyDestInfo)        \
  X(cupsCancelDestJob)       \
  X(cupsGetOption)           \
  X(cupsAddOption)           \
  X(cupsFreeOptions)         \
  X(cupsDoRequest)           \
  X(ippNewRequest)           \
  X(ippAddString)            \
  X(ippAddStrings)           \
  X(ippAddInteger)           \
  X(ippFindAttribute)        \
  X(ippGetInteger)           \
  X(ippGetString)            \
  X(ippGetCount)             \
  X(ippDelete)

// libcups, loaded when a CUPS printer is first used, or the default
// destination first looked for: a run that never prints does not load it
// and the libraries it needs (a few megabytes of the program's memory), nor
// does one that prints on a file or a command, and a machine without it
// still runs the program.
struct CupsLibrary {
#define TF_CUPS_POINTER(name) decltype(&::name) name = nullptr;
  TF_CUPS_FUNCTIONS(TF_CUPS_POINTER)
#undef TF_CUPS_POINTER
};

// The library with every function found, or nullptr when it cannot be
// loaded.
const CupsLibrary* loadCups() {
  static const CupsLibrary* const library = []() -> const CupsLibrary* {
    void* handle = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return nullptr;
    static CupsLibrary loaded;
    bool complete = true;
    auto find = [&](auto& function, const char* name) {
      function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
      complete = complete && function != nullptr;
    };
#define TF_CUPS_FIND(name) find(loaded.name, #name);
    TF_CUPS_FUNCTIONS(TF_CUPS_FIND)
#undef TF_CUPS_FIND
    return complete ? &loaded : nullptr;
  }();
  return library;
}

#undef TF_CUPS_FUNCTIONS

// Only reached once openCupsJob found the library.
const CupsLibrary& cups() { return *loadCups(); }

// How long the connection to the server may take.  libcups connects in one
// blocking step; a local scheduler answers at once or not at all.
constexpr int kConnectMs = 10000;
// How long finding out why a connection failed may take, for each address.
constexpr int kProbeMs = 1000;
// How long libcups waits on the server by itself before the wait is asked.
constexpr double kOwnWaitSeconds = 0.05;
// A job given up is cancelled within this, or left to the server.
constexpr double kCancelSeconds = 2;
// How long finding the default destination may take, to connect and then
// to be answered: a run whose printer is not named must not hang on a
// server that is not there.
constexpr int kDefaultConnectMs = 3000;
constexpr double kDefaultAnswerSeconds = 3;

constexpr std::string_view kRawPrefix = "cups-raw:";
constexpr std::string_view kPdfPrefix = "cups:";

// libcups asks for a password on the terminal when the server wants one; the
// program's screen is no place for that, so the request fails instead.
const char* noPassword(const char*, http_t*, const char*, const char*, void*) { return nullptr; }

std::string serverName() {
  const char* server = cups().cupsServer();
  return server != nullptr && *server != '\0' ? server : "localhost";
}

// What libcups last said, for the end of a reason.
std::string lastSaid() {
  const char* said = cups().cupsLastErrorString();
  std::string text = said != nullptr && *said != '\0' ? said : cups().ippErrorString(cups().cupsLastError());
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 32) c = ' ';
  return text.substr(0, 200);
}

// Why no connection to any of the addresses could be made (libcups keeps no
// reason): a connection of our own to each, bounded in time, and the error
// of the last; 0 when one worked after all, ETIMEDOUT when none answered.
int connectFailure(http_addrlist_t* addresses) {
  int failure = 0;
  for (http_addrlist_t* a = addresses; a != nullptr; a = a->next) {
    const int fd = ::socket(cups().httpAddrFamily(&a->addr), SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
      failure = errno;
      continue;
    }
    failure = ::connect(fd, &a->addr.addr, static_cast<socklen_t>(cups().httpAddrLength(&a->addr))) == 0
                  ? 0
                  : errno;
    if (failure == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      socklen_t length = sizeof failure;
      if (::poll(&p, 1, kProbeMs) <= 0) {
        failure = ETIMEDOUT;
      } else if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &failure, &length) != 0) {
        failure = errno;
      }
    }
    ::close(fd);
    if (failure == 0) break;
  }
  return failure;
}

// The values of an attribute of a response, joined by ", "; "" when it has
// none.  Control characters are the server's; they are not passed on.
std::string valuesOf(ipp_t* response, const char* name) {
  ipp_attribute_t* attribute = cups().ippFindAttribute(response, name, IPP_TAG_ZERO);
  std::string text;
  for (int i = 0; attribute != nullptr && i < cups().ippGetCount(attribute); ++i) {
    const char* value = cups().ippGetString(attribute, i, nullptr);
    if (value == nullptr || *value == '\0' || std::string_view(value) == "none") continue;
    if (!text.empty()) text += ", ";
    text += value;
  }
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 32) c = ' ';
  return text.substr(0, 200);
}

class ServerJob : public CupsJob {
 public:
  ServerJob(http_t* http, std::string queue, CupsNotice notice, CupsJobOptions options)
      : http_(http), queue_(std::move(queue)), notice_(std::move(notice)), options_(std::move(options)) {}

  ~ServerJob() override {
    if (jobId_ > 0 && !finished_) cancel();
    if (info_ != nullptr) cups().cupsFreeDestInfo(info_);
    if (dest_ != nullptr) cups().cupsFreeDests(1, dest_);
    if (http_ != nullptr) cups().httpClose(http_);
  }

  // Finds the queue; false, and why, when the server has no such queue.
  bool find(PrinterWait& wait, std::string& error) {
    std::string name = queue_, instance;
    if (const size_t slash = name.find('/'); slash != std::string::npos) {
      instance = name.substr(slash + 1);
      name.resize(slash);
    }
    call(wait, [&] {
      dest_ = cups().cupsGetNamedDest(http_, name.empty() ? nullptr : name.c_str(),
                                      instance.empty() ? nullptr : instance.c_str());
    });
    if (dest_ == nullptr) {
      const ipp_status_t status = cups().cupsLastError();
      if (status == IPP_STATUS_OK || status == IPP_STATUS_ERROR_NOT_FOUND) {
        error = queue_.empty() ? "CUPS: there is no default queue on " + serverName()
                               : "CUPS: no queue named " + queue_;
      } else {
        error = "CUPS: the queue " + shownQueue() + " cannot be found (" + lastSaid() + ")";
      }
      return false;
    }
    queue_ = dest_->name;
    if (dest_->instance != nullptr) queue_ += std::string("/") + dest_->instance;
    call(wait, [&] { info_ = cups().cupsCopyDestInfo(http_, dest_); });
    if (info_ == nullptr) {
      error = "CUPS: the queue " + queue_ + " does not answer (" + lastSaid() + ")";
      return false;
    }
    return true;
  }

  bool start(const std::string& title, Format format, PrinterWait& wait, std::string& error) override {
    ipp_status_t status = IPP_STATUS_OK;
    int id = 0;
    int count = 0;
    cups_option_t* options = nullptr;
    if (options_.copies > 0)
      count = cups().cupsAddOption("copies", std::to_string(options_.copies).c_str(), count, &options);
    if (!options_.sides.empty())
      count = cups().cupsAddOption("sides", options_.sides.c_str(), count, &options);
    call(wait,
         [&] { status = cups().cupsCreateDestJob(http_, dest_, info_, &id, title.c_str(), count, options); });
    cups().cupsFreeOptions(count, options);
    if (status > IPP_STATUS_OK_EVENTS_COMPLETE || id <= 0) {
      if (status == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS) {
        error = "CUPS: the queue " + queue_ + " is not accepting jobs";
      } else if (status == IPP_STATUS_ERROR_NOT_AUTHORIZED || status == IPP_STATUS_ERROR_FORBIDDEN ||
                 status == IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED) {
        error = "CUPS: the print server does not let this user print on " + queue_;
      } else {
        error = "CUPS: the queue " + queue_ + " refused the job (" + lastSaid() + ")";
      }
      return false;
    }
    jobId_ = id;
    const char* mime = format == Format::pdf ? CUPS_FORMAT_PDF : CUPS_FORMAT_RAW;
    http_status_t started = HTTP_STATUS_ERROR;
    sending_ = true;
    call(wait, [&] {
      started = cups().cupsStartDestDocument(http_, dest_, info_, jobId_, title.c_str(), mime, 0, nullptr, 1);
    });
    if (started != HTTP_STATUS_CONTINUE) {
      error = "CUPS: the queue " + queue_ + " refused the document (" + lastSaid() + ")";
      return false;
    }
    documentOpen_ = true;
    return true;
  }

  bool write(std::string_view bytes, PrinterWait& wait, std::string& error) override {
    if (!documentOpen_ || finished_) {
      error = "CUPS: the job on " + queue_ + " has ended";
      return false;
    }
    http_status_t status = HTTP_STATUS_ERROR;
    call(wait, [&] { status = cups().cupsWriteRequestData(http_, bytes.data(), bytes.size()); });
    if (status != HTTP_STATUS_CONTINUE) {
      error = "CUPS: the print server stopped taking the job on " + queue_ + " (" + lastSaid() + ")";
      return false;
    }
    return true;
  }

  bool finish(PrinterWait& wait, std::string& error) override {
    if (!documentOpen_ || finished_) {
      error = "CUPS: the job on " + queue_ + " has ended";
      return false;
    }
    ipp_status_t status = IPP_STATUS_ERROR_INTERNAL;
    call(wait, [&] { status = cups().cupsFinishDestDocument(http_, dest_, info_); });
    if (status > IPP_STATUS_OK_EVENTS_COMPLETE) {
      error = "CUPS: the job on " + queue_ + " failed (" + lastSaid() + ")";
      return false;
    }
    finished_ = true;
    sending_ = false;
    if (notice_) {
      const std::string held = heldBecause(wait);
      if (!held.empty()) notice_("CUPS: the job is queued on " + queue_ + " and not printing: " + held);
    }
    return true;
  }

 private:
  // Why the server keeps the job finished now from printing: its queue is
  // stopped (a disabled printer), or the job itself is held; "" when
  // neither, or when the server does not say.
  std::string heldBecause(PrinterWait& wait) {
    const char* uri = cups().cupsGetOption("printer-uri-supported", dest_->num_options, dest_->options);
    if (uri == nullptr) return "";
    ipp_t* request = cups().ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    static const char* const kQueueState[] = {"printer-state", "printer-state-message",
                                              "printer-state-reasons"};
    cups().ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                         static_cast<int>(std::size(kQueueState)), nullptr, kQueueState);
    ipp_t* queue = nullptr;
    call(wait, [&] { queue = cups().cupsDoRequest(http_, request, "/"); });
    std::string held;
    if (queue != nullptr) {
      ipp_attribute_t* state = cups().ippFindAttribute(queue, "printer-state", IPP_TAG_ENUM);
      if (state != nullptr && cups().ippGetInteger(state, 0) == IPP_PSTATE_STOPPED) {
        std::string why = valuesOf(queue, "printer-state-message");
        if (why.empty()) why = valuesOf(queue, "printer-state-reasons");
        held = "the queue is stopped" + (why.empty() ? "" : " (" + why + ")");
      }
      cups().ippDelete(queue);
    }
    if (!held.empty()) return held;

    request = cups().ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    cups().ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId_);
    static const char* const kJobState[] = {"job-state", "job-state-reasons"};
    cups().ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                         static_cast<int>(std::size(kJobState)), nullptr, kJobState);
    ipp_t* job = nullptr;
    call(wait, [&] { job = cups().cupsDoRequest(http_, request, "/"); });
    if (job != nullptr) {
      ipp_attribute_t* state = cups().ippFindAttribute(job, "job-state", IPP_TAG_ENUM);
      if (state != nullptr && cups().ippGetInteger(state, 0) == IPP_JSTATE_HELD) {
        const std::string why = valuesOf(job, "job-state-reasons");
        held = "the job is held" + (why.empty() ? "" : " (" + why + ")");
      }
      cups().ippDelete(job);
    }
    return held;
  }

  std::string shownQueue() const { return queue_.empty() ? "default" : queue_; }

  // Runs a libcups call with wait asked whenever the server keeps it
  // waiting.  What the wait throws is held while libcups unwinds (it is C
  // and must not be thrown through) and thrown here.
  template <class Call>
  void call(PrinterWait& wait, Call&& libcupsCall, http_t* http = nullptr) {
    wait_ = &wait;
    waited_ = false;
    cups().httpSetTimeout(http != nullptr ? http : http_, kOwnWaitSeconds, onTimeout, this);
    libcupsCall();
    wait_ = nullptr;
    if (waited_) wait.waitOver();
    if (thrown_) {
      std::exception_ptr thrown = std::exchange(thrown_, nullptr);
      std::rethrow_exception(thrown);
    }
  }

  static int onTimeout(http_t*, void* data) {
    auto* self = static_cast<ServerJob*>(data);
    if (self->wait_ == nullptr) return 0;
    try {
      self->waited_ = true;
      self->wait_->waiting();
      return 1;
    } catch (...) {
      self->thrown_ = std::current_exception();
      return 0;
    }
  }

  // A document cut off in the middle must not look whole to the server,
  // which would print what it has: its connection is cut at the socket, so
  // that nothing more goes out on it (not even libcups's end of the
  // document as it closes), and the cancel goes over a fresh one.  A server
  // that does not answer within kCancelSeconds may still print the part it
  // got.
  void cancel() {
    http_t* http = http_;
    if (sending_) {
      ::shutdown(cups().httpGetFd(http_), SHUT_RDWR);
      http =
          cups().httpConnect2(serverName().c_str(), cups().ippPort(), nullptr, AF_UNSPEC,
                              cups().cupsEncryption(), 1, static_cast<int>(kCancelSeconds * 1000), nullptr);
      if (http == nullptr) return;
    }
    TimedPrinterWait brief(kCancelSeconds);
    try {
      call(
          brief, [&] { cups().cupsCancelDestJob(http, dest_, jobId_); }, http);
    } catch (...) {
    }
    if (http != http_) cups().httpClose(http);
  }

  http_t* http_;
  std::string queue_;
  cups_dest_t* dest_ = nullptr;
  cups_dinfo_t* info_ = nullptr;
  int jobId_ = 0;
  bool sending_ = false;  // a document request is under way on the connection
  bool documentOpen_ = false;
  bool finished_ = false;
  PrinterWait* wait_ = nullptr;
  bool waited_ = false;
  std::exception_ptr thrown_;
  CupsNotice notice_;
  CupsJobOptions options_;
};

// The default destination's name, asked of the server over a connection
// bounded in time.
std::string askDefaultDestination() {
  if (loadCups() == nullptr) return "";
  cups().cupsSetPasswordCB2(noPassword, nullptr);
  const std::string server = serverName();
  const std::string port = std::to_string(cups().ippPort());
  http_addrlist_t* addresses = cups().httpAddrGetList(server.c_str(), AF_UNSPEC, port.c_str());
  if (addresses == nullptr) return "";
  http_t* http = cups().httpConnect2(server.c_str(), cups().ippPort(), addresses, AF_UNSPEC,
                                     cups().cupsEncryption(), 1, kDefaultConnectMs, nullptr);
  cups().httpAddrFreeList(addresses);
  if (http == nullptr) return "";
  // libcups asks this when the server keeps it waiting: no more waiting.
  auto giveUp = [](http_t*, void*) { return 0; };
  cups().httpSetTimeout(http, kDefaultAnswerSeconds, giveUp, nullptr);
  cups_dest_t* dest = cups().cupsGetNamedDest(http, nullptr, nullptr);
  std::string name;
  if (dest != nullptr && dest->name != nullptr) {
    name = dest->name;
    if (dest->instance != nullptr) name += std::string("/") + dest->instance;
  }
  if (dest != nullptr) cups().cupsFreeDests(1, dest);
  cups().httpClose(http);
  return name;
}

}  // namespace

std::optional<CupsTarget> cupsTargetOf(const std::string& target) {
  const std::string_view t = target;
  if (t.substr(0, kRawPrefix.size()) == kRawPrefix) return CupsTarget{target.substr(kRawPrefix.size()), true};
  if (t.substr(0, kPdfPrefix.size()) == kPdfPrefix)
    return CupsTarget{target.substr(kPdfPrefix.size()), false};
  return std::nullopt;
}

std::string cupsJobTitle(const std::string& documentName) {
  std::string title = documentName.substr(documentName.find_last_of('/') + 1);
  return title.empty() ? "tersefile" : title;
}

std::string defaultCupsDestination() {
  static const std::string destination = askDefaultDestination();
  return destination;
}

std::unique_ptr<CupsJob> openCupsJob(const std::string& queue, PrinterWait& wait, std::string& error,
                                     CupsNotice notice, CupsJobOptions options) {
  if (loadCups() == nullptr) {
    error = "CUPS: libcups (Debian's libcups2) cannot be loaded";
    return nullptr;
  }
  cups().cupsSetPasswordCB2(noPassword, nullptr);
  const std::string server = serverName();
  const std::string port = std::to_string(cups().ippPort());
  http_addrlist_t* addresses = cups().httpAddrGetList(server.c_str(), AF_UNSPEC, port.c_str());
  if (addresses == nullptr) {
    error = "CUPS: the print server " + server + " is not known";
    return nullptr;
  }
  http_t* http = cups().httpConnect2(server.c_str(), cups().ippPort(), addresses, AF_UNSPEC,
                                     cups().cupsEncryption(), 1, kConnectMs, nullptr);
  if (http == nullptr) {
    const int failure = connectFailure(addresses);
    cups().httpAddrFreeList(addresses);
    if (failure == ECONNREFUSED || failure == ENOENT) {
      error = "CUPS: the print server is not running (" + server + ")";
    } else if (failure == ETIMEDOUT || failure == 0) {
      error = "CUPS: the print server " + server + " does not answer";
    } else {
      error = "CUPS: the print server " + server + " cannot be reached (" + std::strerror(failure) + ")";
    }
    return nullptr;
  }
  cups().httpAddrFreeList(addresses);
  auto job = std::make_unique<ServerJob>(http, queue, std::move(notice), std::move(options));
  if (!job->find(wait, error)) return nullptr;
  return job;
}

}  // namespace tf::platform
