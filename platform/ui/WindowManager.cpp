/*
 * Maps handles to window records for the whole process and carries work to the thread that owns a
 * window. A call from another thread becomes an item in the owner's queue, and the caller blocks
 * until RunOneSent has run it or it is finished with 0 because the window or thread has gone.
 * Posted messages wait in a separate list of the same queue, with nobody blocked on them. Where
 * the registry and queue locks are held together the registry lock comes first, and both are
 * released before window code runs.
 */
#include "platform/ui/WindowManager.h"

#include <unordered_map>

#include "platform/text/Text.h"
#include "platform/thread/ThreadEnd.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {

// The one registry of the process: handles are never reused.
struct Registry {
    thread::Mutex mutex;
    // Ownership is shared: a pointer obtained from Find keeps the record alive after its handle
    // has been removed here.
    std::unordered_map<Hwnd, std::shared_ptr<WindowData>> windows QUILLARN_GUARDED_BY(mutex);
    Hwnd nextHandle QUILLARN_GUARDED_BY(mutex) = 0x100;  // above HWND_TOP / HWND_BOTTOM
};

Registry& TheRegistry() {
    static Registry* registry = new Registry;  // outlives every thread's teardown
    return *registry;
}

// The thread's own queue; the thread-local variable only points at it (see thread::ThreadEnd).
thread_local std::shared_ptr<ThreadQueue>* t_queue = nullptr;

// Ends the thread's queue when the thread ends: sends still waiting get 0.
void EndQueue(void* state) {
    // Takes back the heap-allocated pointer made in CurrentQueue. The queue itself lives on while
    // window records or senders still hold it.
    std::unique_ptr<std::shared_ptr<ThreadQueue>> queue(static_cast<std::shared_ptr<ThreadQueue>*>(state));
    std::deque<std::shared_ptr<SentItem>> pending;
    {
        // Senders check `dead` under this same lock, so nothing can be queued after the lists are
        // emptied and then wait for a thread that has ended.
        thread::MutexLock lock((*queue)->mutex);
        (*queue)->dead = true;
        pending.swap((*queue)->sent);
        (*queue)->posted.clear();
    }
    for (auto& item : pending) item->Finish(0);
}

}  // namespace

void SentItem::Finish(LResult value) {
    {
        // The result is stored together with the flag under the lock, so a waiter that sees
        // `finished` also sees the result.
        thread::MutexLock lock(mutex);
        result = value;
        finished = true;
    }
    done.notify_all();
}

std::shared_ptr<ThreadQueue> WindowManager::CurrentQueue() {
    // The first call on a thread makes the queue and registers its teardown; later calls return
    // the same one.
    if (!t_queue) {
        auto queue = std::make_shared<ThreadQueue>();
        queue->owner = std::this_thread::get_id();
        t_queue = new std::shared_ptr<ThreadQueue>(std::move(queue));
        thread::ThreadEnd::Register(&EndQueue, t_queue);
    }
    return *t_queue;
}

std::shared_ptr<WindowData> WindowManager::Find(Hwnd hwnd) {
    if (hwnd == 0) return nullptr;
    Registry& registry = TheRegistry();
    thread::MutexLock lock(registry.mutex);
    auto it = registry.windows.find(hwnd);
    return it == registry.windows.end() ? nullptr : it->second;
}

WindowData* WindowManager::Local(Hwnd hwnd) {
    auto data = Find(hwnd);
    if (!data || !IsCurrentThread(*data)) return nullptr;
    return data.get();  // the registry keeps it alive while registered
}

Hwnd WindowManager::Register(std::shared_ptr<WindowData> data) {
    Registry& registry = TheRegistry();
    thread::MutexLock lock(registry.mutex);
    // Handles count upward, 0x100 and then 0x101, and the record learns its own before other
    // threads can find it.
    Hwnd hwnd = registry.nextHandle++;
    data->hwnd = hwnd;
    registry.windows.emplace(hwnd, std::move(data));
    return hwnd;
}

Hwnd WindowManager::FindTopLevel(const std::string& className) {
    Registry& registry = TheRegistry();
    thread::MutexLock lock(registry.mutex);
    Hwnd found = 0;
    // The map has no useful order, so all windows are compared and the smallest handle wins: of
    // 0x104 and 0x101 the result is 0x101, the one registered first.
    for (const auto& [hwnd, data] : registry.windows) {
        // Class, parent and owner are fixed before a window is registered.
        if (data->parent == 0 && text::EqualsNoCase(data->className, className) && (found == 0 || hwnd < found))
            found = hwnd;
    }
    return found;
}

void WindowManager::Unregister(Hwnd hwnd) {
    std::shared_ptr<WindowData> data;
    {
        Registry& registry = TheRegistry();
        thread::MutexLock lock(registry.mutex);
        auto it = registry.windows.find(hwnd);
        if (it == registry.windows.end()) return;
        // Holds the record beyond the erase, because its queue is needed below.
        data = it->second;
        registry.windows.erase(it);
    }
    std::vector<std::shared_ptr<SentItem>> abandoned;
    {
        ThreadQueue& queue = *data->queue;
        thread::MutexLock lock(queue.mutex);
        // Removal from the registry has to come first: a send or post that still found the window
        // has queued its entry by now and is caught here, and later ones fail their lookup.
        for (auto it = queue.sent.begin(); it != queue.sent.end();) {
            if ((*it)->hwnd == hwnd) {
                abandoned.push_back(*it);
                it = queue.sent.erase(it);
            } else {
                ++it;
            }
        }
        std::erase_if(queue.posted, [hwnd](const PostedMessage& m) { return m.hwnd == hwnd; });
    }
    // Finished outside the queue lock; the blocked senders wake and return 0.
    for (auto& item : abandoned) item->Finish(0);
}

void WindowManager::WakeQueue(ThreadQueue& queue) { queue.arrived.notify_all(); }

LResult WindowManager::CallOnWindowThread(Hwnd hwnd, const std::function<LResult()>& work) {
    std::shared_ptr<ThreadQueue> queue;
    auto item = std::make_shared<SentItem>();
    item->hwnd = hwnd;
    item->work = work;
    {
        // The registry lock is held while queueing so that the window cannot be
        // unregistered between the check and the queueing (Unregister then fails it).
        Registry& registry = TheRegistry();
        thread::MutexLock lock(registry.mutex);
        auto it = registry.windows.find(hwnd);
        if (it == registry.windows.end()) return 0;
        queue = it->second->queue;
        // The owner must not queue to itself, as it would wait for work that it alone can run.
        if (queue->owner == std::this_thread::get_id()) {
            // Same thread: no queueing (callers normally check this first).
            item.reset();
        } else {
            thread::MutexLock queueLock(queue->mutex);
            // A record can outlast its thread, and a dead queue has nobody left to run the item.
            if (queue->dead) return 0;
            queue->sent.push_back(item);
        }
    }
    // Runs after the registry lock is released, since the work may well look up windows itself.
    if (!item) return work();
    queue->arrived.notify_all();
    // The flag is tested before each wait, so an item finished before this point is not waited for
    // and a spurious wakeup does no harm. Until then the caller's frame stays alive, so the work
    // may use its locals by reference, as OnWindowThread does.
    thread::MutexLock lock(item->mutex);
    while (!item->finished) item->done.wait(item->mutex);
    return item->result;
}

// True means queued and not handled: the message is dropped if the window is unregistered or the
// thread ends first. Posts from the owner thread are queued as well.
bool WindowManager::Post(Hwnd hwnd, uint32_t msg, WParam wParam, LParam lParam) {
    std::shared_ptr<ThreadQueue> queue;
    {
        Registry& registry = TheRegistry();
        thread::MutexLock lock(registry.mutex);
        auto it = registry.windows.find(hwnd);
        if (it == registry.windows.end()) return false;
        queue = it->second->queue;
        thread::MutexLock queueLock(queue->mutex);
        if (queue->dead) return false;
        queue->posted.push_back({hwnd, msg, wParam, lParam});
    }
    queue->arrived.notify_all();
    return true;
}

bool WindowManager::RunOneSent(ThreadQueue& queue) {
    std::shared_ptr<SentItem> item;
    {
        thread::MutexLock lock(queue.mutex);
        if (queue.sent.empty()) return false;
        item = queue.sent.front();
        // The item leaves the queue before it runs, so if the work destroys its own window,
        // Unregister does not finish it with 0 and the sender gets the real result.
        queue.sent.pop_front();
    }
    item->Finish(item->work());
    return true;
}

std::optional<PostedMessage> WindowManager::PopPosted(ThreadQueue& queue) {
    thread::MutexLock lock(queue.mutex);
    if (queue.posted.empty()) return std::nullopt;
    PostedMessage m = queue.posted.front();
    queue.posted.pop_front();
    return m;
}

bool WindowManager::HasQueued(ThreadQueue& queue) {
    thread::MutexLock lock(queue.mutex);
    return !queue.posted.empty() || !queue.sent.empty();
}

LResult WindowManager::Dispatch(Hwnd hwnd, uint32_t msg, WParam wParam, LParam lParam) {
    // This shared pointer keeps the record valid through the call, even when the handler destroys
    // the window.
    auto data = Find(hwnd);
    if (!data || !IsCurrentThread(*data)) return 0;
    Window* object = data->object;
    if (!object) return ClassProc(*data, msg, wParam, lParam);
    // Default() needs the message being handled; nested messages keep their own.
    uint32_t savedMsg = object->m_curMsg;
    WParam savedW = object->m_curWParam;
    LParam savedL = object->m_curLParam;
    object->m_curMsg = msg;
    object->m_curWParam = wParam;
    object->m_curLParam = lParam;
    LResult result = object->WindowProc(msg, wParam, lParam);
    // If the handler destroyed the window, Unbind has cleared the pointer and the object itself
    // may be deleted, so its fields are restored only while it is still bound.
    if (data->object == object) {
        object->m_curMsg = savedMsg;
        object->m_curWParam = savedW;
        object->m_curLParam = savedL;
    }
    return result;
}

void WindowManager::Bind(WindowData& data, Window* object) {
    // The two links are set together here and cleared together in Unbind. The record must have its
    // handle from Register already.
    data.object = object;
    object->m_hWnd = data.hwnd;
}

void WindowManager::Unbind(WindowData& data) {
    if (!data.object) return;
    data.object->m_hWnd = 0;
    data.object->m_ownsWindow = false;
    data.object = nullptr;
}

// Null for a window of another thread as well as for one without an object.
Window* WindowManager::BoundObject(Hwnd hwnd) {
    WindowData* data = Local(hwnd);
    return data ? data->object : nullptr;
}

std::vector<Hwnd> WindowManager::WindowsOfThread(const ThreadQueue& queue) {
    std::vector<Hwnd> result;
    Registry& registry = TheRegistry();
    thread::MutexLock lock(registry.mutex);
    // Handles are collected in no particular order, and one may go stale once the lock is
    // released, so look each up again before use.
    for (auto& [hwnd, data] : registry.windows) {
        if (data->queue.get() == &queue) result.push_back(hwnd);
    }
    return result;
}

}  // namespace ui
