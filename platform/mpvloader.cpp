// libmpv and the two hundred libraries it pulls in are loaded only when the
// first player starts, not with the program: the main menu then appears in
// half the time and a third of the memory. These definitions stand in for
// libmpv's client functions and forward to the library opened on first use.
#include "platform/mpvloader.h"

#include <mpv/client.h>

#include <dlfcn.h>
#include <mutex>

namespace {

// The name handed to dlopen. loadMpvLibraryForTests can replace it, but only before library()
// first runs, because the handle is then fixed.
const char* soname = "libmpv.so.2";

// Opens the library at most once per run, under std::call_once, so any thread can race to be
// first. A failed dlopen stays null for the whole run and is never retried.
void* library()
{
    static void* handle = nullptr;
    static std::once_flag once;
    // RTLD_NOW binds all of libmpv's symbols at open time, so a broken install fails here and not
    // in the middle of a later call. RTLD_LOCAL keeps those symbols out of the global scope.
    // Lookups go through this handle, so they reach libmpv's own functions and not the forwarders
    // below that carry the same names.
    std::call_once(once, [] { handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL); });
    return handle;
}

// Returns null when the library did not open or lacks `name`. Casting dlsym's void* to a function
// pointer is allowed by POSIX.
template <typename F>
F resolve(const char* name)
{
    void* lib = library();
    return lib ? reinterpret_cast<F>(dlsym(lib, name)) : nullptr;
}

} // namespace

namespace velmora {

// The first call here does the slow dlopen. The player asks this after mpv_create fails, to tell a
// missing library from a refused create.
bool mpvLibraryLoaded() { return library() != nullptr; }

// Has no effect once library() has run, because call_once will not open a second name.
void loadMpvLibraryForTests(const char* name) { soname = name; }

} // namespace velmora

// Each forwarder looks its function up once; a missing library makes
// mpv_create fail, which the player reports as an unplayable file.
#define VELMORA_FORWARD(ret, name, params, args, fallback)                                                             \
    extern "C" ret name params                                                                                         \
    {                                                                                                                  \
        using Fn = ret(*) params;                                                                                      \
        static const Fn fn = resolve<Fn>(#name);                                                                       \
        if (!fn)                                                                                                       \
            fallback;                                                                                                  \
        return fn args;                                                                                                \
    }

// Each forwarder's static pointer is set on its first call and kept from then on, so a null result
// is final. When the library is missing, pointer returns give null, int returns give
// MPV_ERROR_UNINITIALIZED, and void ones do nothing. A null mpv_create stops the player before it
// calls any of the others.
VELMORA_FORWARD(mpv_handle*, mpv_create, (void), (), return nullptr)
VELMORA_FORWARD(int, mpv_initialize, (mpv_handle * ctx), (ctx), return MPV_ERROR_UNINITIALIZED)
VELMORA_FORWARD(void, mpv_terminate_destroy, (mpv_handle * ctx), (ctx), return )
VELMORA_FORWARD(const char*, mpv_error_string, (int error), (error), return "libmpv not available")
VELMORA_FORWARD(void, mpv_free, (void* data), (data), return )
VELMORA_FORWARD(void, mpv_free_node_contents, (mpv_node * node), (node), return )
VELMORA_FORWARD(int, mpv_command, (mpv_handle * ctx, const char** args), (ctx, args), return MPV_ERROR_UNINITIALIZED)
VELMORA_FORWARD(int, mpv_command_async, (mpv_handle * ctx, uint64_t reply_userdata, const char** args),
                (ctx, reply_userdata, args), return MPV_ERROR_UNINITIALIZED)
VELMORA_FORWARD(int, mpv_command_ret, (mpv_handle * ctx, const char** args, mpv_node* result), (ctx, args, result),
                return MPV_ERROR_UNINITIALIZED)
VELMORA_FORWARD(int, mpv_get_property, (mpv_handle * ctx, const char* name, mpv_format format, void* data),
                (ctx, name, format, data), return MPV_ERROR_UNINITIALIZED)
VELMORA_FORWARD(char*, mpv_get_property_string, (mpv_handle * ctx, const char* name), (ctx, name), return nullptr)
VELMORA_FORWARD(int, mpv_hook_add, (mpv_handle * ctx, uint64_t reply_userdata, const char* name, int priority),
                (ctx, reply_userdata, name, priority), return MPV_ERROR_UNINITIALIZED)
VELMORA_FORWARD(int, mpv_hook_continue, (mpv_handle * ctx, uint64_t id), (ctx, id), return MPV_ERROR_UNINITIALIZED)
VELMORA_FORWARD(int, mpv_observe_property,
                (mpv_handle * mpv, uint64_t reply_userdata, const char* name, mpv_format format),
                (mpv, reply_userdata, name, format), return MPV_ERROR_UNINITIALIZED)
VELMORA_FORWARD(int, mpv_set_option_string, (mpv_handle * ctx, const char* name, const char* data), (ctx, name, data),
                return MPV_ERROR_UNINITIALIZED)
VELMORA_FORWARD(int, mpv_set_property_string, (mpv_handle * ctx, const char* name, const char* data), (ctx, name, data),
                return MPV_ERROR_UNINITIALIZED)
VELMORA_FORWARD(void, mpv_set_wakeup_callback, (mpv_handle * ctx, void (*cb)(void* d), void* d), (ctx, cb, d), return )
VELMORA_FORWARD(mpv_event*, mpv_wait_event, (mpv_handle * ctx, double timeout), (ctx, timeout), return nullptr)
VELMORA_FORWARD(mpv_handle*, mpv_create_client, (mpv_handle * ctx, const char* name), (ctx, name), return nullptr)
VELMORA_FORWARD(void, mpv_destroy, (mpv_handle * ctx), (ctx), return )
VELMORA_FORWARD(int, mpv_request_event, (mpv_handle * ctx, mpv_event_id event, int enable), (ctx, event, enable),
                return MPV_ERROR_UNINITIALIZED)
