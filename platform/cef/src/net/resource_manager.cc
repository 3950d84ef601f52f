#include "include/wrapper/cef_resource_manager.h"

#include <algorithm>
#include <climits>
#include <list>
#include <map>
#include <utility>
#include <vector>

#include "include/base/cef_logging.h"
#include "include/cef_frame.h"
#include "include/internal/cef_mime_types.h"
#include "src/base/resource_task.h"
#include "src/common/url_canon.h"

namespace {

std::string DefaultUrlFilter(const std::string& url) {
  std::string canonical = cef_internal::CanonicalUrl(url);
  return cef_internal::StripUrlQueryAndFragment(canonical.empty() ? url
                                                                  : canonical);
}

// The text after the last "." of the URL without query and fragment, when
// it is a known extension; "text/html" otherwise.
std::string DefaultMimeTypeResolver(const std::string& url) {
  std::string path = cef_internal::StripUrlQueryAndFragment(url);
  size_t dot = path.rfind('.');
  if (dot != std::string::npos) {
    std::string extension = path.substr(dot + 1);
    if (extension.find('/') == std::string::npos) {
      std::string mime_type = CefGetMimeType(extension).ToString();
      if (!mime_type.empty())
        return mime_type;
    }
  }
  return "text/html";
}

}  // namespace

// A request on its way through the providers. Owned by exactly one party at
// a time: the Request a provider holds, a task carrying it to the IO thread,
// or the manager while it picks the next provider. However it ends, the
// request callback is answered: a state destroyed unanswered continues it.
class CefResourceManager::RequestState {
 public:
  ~RequestState() {
    if (callback_)
      callback_->Continue(true);
  }

  std::weak_ptr<Core> core_;
  RequestParams params_;
  CefRefPtr<CefRequestCallback> callback_;
  // The provider the request was last offered to, by order and by the
  // sequence number of its addition; the next provider is the first after
  // it. INT_MIN/0 before the first.
  int order_ = INT_MIN;
  uint64 sequence_ = 0;
};

// The providers and kept handlers; IO thread only.
class CefResourceManager::Core {
 public:
  struct Entry {
    std::unique_ptr<Provider> provider;
    int order;
    uint64 sequence;
    std::string identifier;
    // Requests the provider holds (took and has not answered).
    std::vector<Request*> pending;
  };

  ~Core();

  void AddProvider(std::unique_ptr<Provider> provider,
                   int order,
                   const std::string& identifier);
  void RemoveProviders(const std::string& identifier, bool all);
  // Offers the request to the providers after its current one.
  void SendRequest(std::unique_ptr<RequestState> state);
  // A provider's Continue or Stop, arriving on IO.
  void OnContinue(Request* request,
                  std::unique_ptr<RequestState> state,
                  CefRefPtr<CefResourceHandler> handler,
                  bool stop);
  // A provider let go of a request without answering it.
  void OnRequestDropped(Request* request, std::unique_ptr<RequestState> state);
  void Finish(std::unique_ptr<RequestState> state,
              CefRefPtr<CefResourceHandler> handler);

  std::list<Entry>::iterator FindEntry(uint64 sequence);
  void Unlink(Request* request, uint64 sequence);

  std::list<Entry> providers_;
  uint64 next_sequence_ = 1;
  // Handlers given by providers, until GetResourceHandler takes them.
  std::map<uint64, CefRefPtr<CefResourceHandler>> handlers_;
  UrlFilter url_filter_;
  MimeTypeResolver mime_type_resolver_;
};

CefResourceManager::Core::~Core() {
  // Requests still held by providers go on without a handler; their states
  // can no longer reach this core.
  std::vector<std::unique_ptr<RequestState>> orphans;
  for (Entry& entry : providers_) {
    for (Request* request : entry.pending) {
      std::unique_ptr<RequestState> state = request->TakeState();
      if (state)
        orphans.push_back(std::move(state));
    }
    entry.pending.clear();
  }
  providers_.clear();
  orphans.clear();
}

std::list<CefResourceManager::Core::Entry>::iterator
CefResourceManager::Core::FindEntry(uint64 sequence) {
  return std::find_if(
      providers_.begin(), providers_.end(),
      [sequence](const Entry& entry) { return entry.sequence == sequence; });
}

void CefResourceManager::Core::Unlink(Request* request, uint64 sequence) {
  auto entry = FindEntry(sequence);
  if (entry == providers_.end())
    return;
  auto& pending = entry->pending;
  pending.erase(std::remove(pending.begin(), pending.end(), request),
                pending.end());
}

void CefResourceManager::Core::AddProvider(std::unique_ptr<Provider> provider,
                                           int order,
                                           const std::string& identifier) {
  // After every provider of the same or a lower order: equal orders are
  // asked in the order of addition.
  auto position =
      std::find_if(providers_.begin(), providers_.end(),
                   [order](const Entry& entry) { return entry.order > order; });
  Entry entry;
  entry.provider = std::move(provider);
  entry.order = order;
  entry.sequence = next_sequence_++;
  entry.identifier = identifier;
  providers_.insert(position, std::move(entry));
}

void CefResourceManager::Core::RemoveProviders(const std::string& identifier,
                                               bool all) {
  auto it = providers_.begin();
  while (it != providers_.end()) {
    if (!all && it->identifier != identifier) {
      ++it;
      continue;
    }
    std::vector<
        std::pair<scoped_refptr<Request>, std::unique_ptr<RequestState>>>
        taken;
    for (Request* request : it->pending) {
      std::unique_ptr<RequestState> state = request->TakeState();
      if (state)
        taken.emplace_back(request, std::move(state));
    }
    it->pending.clear();
    for (auto& item : taken)
      it->provider->OnRequestCanceled(item.first);
    it = providers_.erase(it);
    for (auto& item : taken)
      SendRequest(std::move(item.second));
  }
}

void CefResourceManager::Core::SendRequest(
    std::unique_ptr<RequestState> state) {
  while (true) {
    auto entry = std::find_if(providers_.begin(), providers_.end(),
                              [&state](const Entry& candidate) {
                                return candidate.order > state->order_ ||
                                       (candidate.order == state->order_ &&
                                        candidate.sequence > state->sequence_);
                              });
    if (entry == providers_.end())
      break;
    state->order_ = entry->order;
    state->sequence_ = entry->sequence;
    uint64 sequence = entry->sequence;
    scoped_refptr<Request> request = new Request(std::move(state));
    entry->pending.push_back(request.get());
    if (entry->provider->OnRequest(request))
      return;
    // Declined. A Continue or Stop made before declining has taken the
    // state already and decides.
    Unlink(request.get(), sequence);
    state = request->TakeState();
    if (!state)
      return;
  }
  Finish(std::move(state), nullptr);
}

void CefResourceManager::Core::OnContinue(Request* request,
                                          std::unique_ptr<RequestState> state,
                                          CefRefPtr<CefResourceHandler> handler,
                                          bool stop) {
  Unlink(request, state->sequence_);
  if (handler || stop)
    Finish(std::move(state), handler);
  else
    SendRequest(std::move(state));
}

void CefResourceManager::Core::OnRequestDropped(
    Request* request,
    std::unique_ptr<RequestState> state) {
  // A provider that took a request owes it a Continue or a Stop; one that
  // lets it go instead (a task that could not be posted, say) is worth
  // knowing of, though the load does not hang for it.
  LOG(WARNING) << "Resource request released unanswered, passed on: "
               << state->params_.url_;
  Unlink(request, state->sequence_);
  // Not from inside the destructor that got here: the next provider is
  // asked from a task of its own.
  std::weak_ptr<Core> weak = state->core_;
  cef_internal::PostOnceTask(TID_IO,
                             [weak, state = std::move(state)]() mutable {
                               if (std::shared_ptr<Core> core = weak.lock())
                                 core->SendRequest(std::move(state));
                             });
}

void CefResourceManager::Core::Finish(std::unique_ptr<RequestState> state,
                                      CefRefPtr<CefResourceHandler> handler) {
  if (handler)
    handlers_[state->params_.request_->GetIdentifier()] = handler;
  CefRefPtr<CefRequestCallback> callback = std::move(state->callback_);
  state.reset();
  callback->Continue(true);
}

// Request

CefResourceManager::Request::Request(std::unique_ptr<RequestState> state)
    : params_(state->params_),
      core_(state->core_),
      sequence_(state->sequence_),
      state_(std::move(state)) {}

CefResourceManager::Request::~Request() {
  std::unique_ptr<RequestState> state = TakeState();
  std::shared_ptr<Core> core = core_.lock();
  if (!core)
    return;
  if (state) {
    core->OnRequestDropped(this, std::move(state));
    return;
  }
  // Answered, but the answer's post to this thread failed (the state went
  // with it and answered the load): the provider's list must not keep a
  // request that is gone.
  core->Unlink(this, sequence_);
}

std::unique_ptr<CefResourceManager::RequestState>
CefResourceManager::Request::TakeState() {
  std::lock_guard<std::mutex> guard(lock_);
  return std::move(state_);
}

void CefResourceManager::Request::Continue(
    CefRefPtr<CefResourceHandler> handler) {
  std::unique_ptr<RequestState> state = TakeState();
  if (!state)
    return;
  scoped_refptr<Request> self(this);
  cef_internal::PostOnceTask(
      TID_IO, [self, state = std::move(state), handler]() mutable {
        if (std::shared_ptr<Core> core = state->core_.lock())
          core->OnContinue(self.get(), std::move(state), handler, false);
      });
}

void CefResourceManager::Request::Stop() {
  std::unique_ptr<RequestState> state = TakeState();
  if (!state)
    return;
  scoped_refptr<Request> self(this);
  cef_internal::PostOnceTask(
      TID_IO, [self, state = std::move(state)]() mutable {
        if (std::shared_ptr<Core> core = state->core_.lock()) {
          core->OnContinue(self.get(), std::move(state), nullptr, true);
        }
      });
}

// CefResourceManager

CefResourceManager::CefResourceManager() : core_(std::make_shared<Core>()) {}

CefResourceManager::~CefResourceManager() {
  CEF_REQUIRE_IO_THREAD();
}

void CefResourceManager::AddProvider(Provider* provider,
                                     int order,
                                     const std::string& identifier) {
  if (!provider)
    return;
  std::unique_ptr<Provider> owned(provider);
  std::shared_ptr<Core> core = core_;
  // Always through the IO queue, so additions keep the order of the calls
  // whichever thread makes them. If the IO thread is gone the provider is
  // deleted with the task.
  cef_internal::PostOnceTask(
      TID_IO, [core, owned = std::move(owned), order, identifier]() mutable {
        core->AddProvider(std::move(owned), order, identifier);
      });
}

void CefResourceManager::RemoveProviders(const std::string& identifier) {
  std::shared_ptr<Core> core = core_;
  cef_internal::PostOnceTask(
      TID_IO, [core, identifier] { core->RemoveProviders(identifier, false); });
}

void CefResourceManager::RemoveAllProviders() {
  std::shared_ptr<Core> core = core_;
  cef_internal::PostOnceTask(
      TID_IO, [core] { core->RemoveProviders(std::string(), true); });
}

void CefResourceManager::SetMimeTypeResolver(const MimeTypeResolver& resolver) {
  std::shared_ptr<Core> core = core_;
  cef_internal::PostOnceTask(
      TID_IO, [core, resolver] { core->mime_type_resolver_ = resolver; });
}

void CefResourceManager::SetUrlFilter(const UrlFilter& filter) {
  std::shared_ptr<Core> core = core_;
  cef_internal::PostOnceTask(TID_IO,
                             [core, filter] { core->url_filter_ = filter; });
}

cef_return_value_t CefResourceManager::OnBeforeResourceLoad(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefFrame> frame,
    CefRefPtr<CefRequest> request,
    CefRefPtr<CefRequestCallback> callback) {
  CEF_REQUIRE_IO_THREAD();
  // Held for the whole call: a provider may drop the last reference to the
  // manager meanwhile.
  std::shared_ptr<Core> core = core_;
  if (core->providers_.empty())
    return RV_CONTINUE;

  std::unique_ptr<RequestState> state(new RequestState());
  state->core_ = core;
  RequestParams& params = state->params_;
  params.url_filter_ = core->url_filter_.is_null()
                           ? base::Bind(&DefaultUrlFilter)
                           : core->url_filter_;
  params.mime_type_resolver_ = core->mime_type_resolver_.is_null()
                                   ? base::Bind(&DefaultMimeTypeResolver)
                                   : core->mime_type_resolver_;
  params.url_ = params.url_filter_.Run(request->GetURL().ToString());
  params.browser_ = browser;
  params.frame_ = frame;
  params.request_ = request;
  state->callback_ = callback;
  core->SendRequest(std::move(state));
  return RV_CONTINUE_ASYNC;
}

CefRefPtr<CefResourceHandler> CefResourceManager::GetResourceHandler(
    CefRefPtr<CefBrowser>,
    CefRefPtr<CefFrame>,
    CefRefPtr<CefRequest> request) {
  CEF_REQUIRE_IO_THREAD();
  auto it = core_->handlers_.find(request->GetIdentifier());
  if (it == core_->handlers_.end())
    return nullptr;
  CefRefPtr<CefResourceHandler> handler = it->second;
  core_->handlers_.erase(it);
  return handler;
}
