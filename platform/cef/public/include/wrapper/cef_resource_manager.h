// The resource manager: an ordered list of providers that may answer
// resource requests, plugged into a CefRequestHandler's
// OnBeforeResourceLoad and GetResourceHandler.

#ifndef CEF_INCLUDE_WRAPPER_CEF_RESOURCE_MANAGER_H_
#define CEF_INCLUDE_WRAPPER_CEF_RESOURCE_MANAGER_H_

#include <memory>
#include <mutex>
#include <string>

#include "include/base/cef_callback.h"
#include "include/base/cef_ref_counted.h"
#include "include/cef_browser.h"
#include "include/cef_request_handler.h"
#include "include/cef_resource_handler.h"
#include "include/wrapper/cef_helpers.h"

// Constructed on the UI thread; its work happens on the IO thread, where the
// manager is also deleted (with its providers). Requests are offered to
// the providers by ascending order; providers of equal order in the order
// they were added.
class CefResourceManager
    : public base::RefCountedThreadSafe<CefResourceManager,
                                        CefDeleteOnIOThread> {
 private:
  // A request on its way through the providers.
  class RequestState;
  // The IO-thread half, reachable from requests through a weak cell that the
  // destructor clears.
  class Core;

 public:
  // Maps a request URL to the URL the providers see. The default removes the
  // query and the fragment.
  typedef base::Callback<std::string(const std::string& url)> UrlFilter;
  // Gives the MIME type for a URL. The default takes the text after the last
  // "." of the URL's path and looks it up with CefGetMimeType, giving
  // "text/html" when it knows none or there is no ".".
  typedef base::Callback<std::string(const std::string& url)> MimeTypeResolver;

  struct RequestParams {
    std::string url_;
    CefRefPtr<CefBrowser> browser_;
    CefRefPtr<CefFrame> frame_;
    CefRefPtr<CefRequest> request_;
    UrlFilter url_filter_;
    MimeTypeResolver mime_type_resolver_;
  };

  // One request as a provider sees it. Deleted on the IO thread.
  class Request
      : public base::RefCountedThreadSafe<Request, CefDeleteOnIOThread> {
   public:
    // The filtered URL: canonical, without query and fragment by default.
    std::string url() const { return params_.url_; }
    CefRefPtr<CefBrowser> browser() const { return params_.browser_; }
    CefRefPtr<CefFrame> frame() const { return params_.frame_; }
    CefRefPtr<CefRequest> request() const { return params_.request_; }
    UrlFilter url_filter() const { return params_.url_filter_; }
    MimeTypeResolver mime_type_resolver() const {
      return params_.mime_type_resolver_;
    }

    // Any thread. A handler answers the request; an empty one passes it to
    // the next provider. Only the first Continue or Stop counts.
    void Continue(CefRefPtr<CefResourceHandler> handler);
    // Any thread. No further provider is asked; the request goes on without
    // a handler.
    void Stop();

   private:
    friend class CefResourceManager;
    friend class base::RefCountedThreadSafe<Request, CefDeleteOnIOThread>;
    friend struct CefDeleteOnThread<TID_IO>;

    Request(std::unique_ptr<RequestState> state);
    ~Request();

    // Takes the state back; null once Continue or Stop has taken it.
    std::unique_ptr<RequestState> TakeState();

    const RequestParams params_;
    // Where the request waits, for its destructor (on the IO thread): an
    // answer whose way to the manager failed leaves it there.
    const std::weak_ptr<Core> core_;
    const uint64 sequence_;
    std::mutex lock_;
    std::unique_ptr<RequestState> state_;

    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;
  };

  // A source of resources. Owned by the manager and deleted on the IO thread.
  class Provider {
   public:
    // IO thread. false: not this provider's request, the next one is asked.
    // true: the provider calls request->Continue (or Stop) later, from any
    // thread.
    virtual bool OnRequest(scoped_refptr<Request> request) = 0;
    // IO thread. The provider is being removed while it holds `request`;
    // the request goes on to the next provider, and a later Continue of it
    // does nothing.
    virtual void OnRequestCanceled(scoped_refptr<Request> /*request*/) {}
    virtual ~Provider() {}
  };

  CefResourceManager();

  // Any thread. Takes ownership of `provider`. Additions are applied on the
  // IO thread in the order of the calls.
  void AddProvider(Provider* provider,
                   int order,
                   const std::string& identifier);
  // Any thread. Removes (and deletes) every provider added with
  // `identifier`.
  void RemoveProviders(const std::string& identifier);
  void RemoveAllProviders();

  // Any thread. An empty callback restores the default.
  void SetMimeTypeResolver(const MimeTypeResolver& resolver);
  void SetUrlFilter(const UrlFilter& filter);

  // IO thread. RV_CONTINUE when there is no provider; otherwise
  // RV_CONTINUE_ASYNC, and `callback->Continue(true)` once a provider has
  // answered or all have declined.
  cef_return_value_t OnBeforeResourceLoad(
      CefRefPtr<CefBrowser> browser,
      CefRefPtr<CefFrame> frame,
      CefRefPtr<CefRequest> request,
      CefRefPtr<CefRequestCallback> callback);

  // IO thread. The handler a provider gave for `request` (by its
  // identifier), which the manager then forgets; empty when none did.
  CefRefPtr<CefResourceHandler> GetResourceHandler(
      CefRefPtr<CefBrowser> browser,
      CefRefPtr<CefFrame> frame,
      CefRefPtr<CefRequest> request);

 private:
  friend class base::RefCountedThreadSafe<CefResourceManager,
                                          CefDeleteOnIOThread>;
  friend struct CefDeleteOnThread<TID_IO>;

  ~CefResourceManager();

  std::shared_ptr<Core> core_;

  CefResourceManager(const CefResourceManager&) = delete;
  CefResourceManager& operator=(const CefResourceManager&) = delete;
};

#endif  // CEF_INCLUDE_WRAPPER_CEF_RESOURCE_MANAGER_H_
