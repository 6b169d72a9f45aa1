/*
 * Tracks, per thread, which coroutine frames are executing and which ended trees still wait for
 * destruction. Task pushes a frame's node when it runs and pops it at a wait, a new node takes its
 * parent from the top of that stack, and an ended tree is destroyed only once none of its frames
 * is on it.
 */
#include "base/coroutine_frames.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace orvanta::coroutine_frames {

namespace {

// The console's coroutines run on the window's thread; the simulator's thread has none, and a
// thread of its own would have its own stack.
thread_local std::vector<std::shared_ptr<FrameNode>> tExecuting;

// The bare root pointer stays valid while the entry waits, because the promise in the undestroyed
// frame still owns that node.
struct WaitingTree {
    std::coroutine_handle<> handle;
    FrameNode* root;
};
thread_local std::vector<WaitingTree> tEndedTrees;

bool IsWithin(const FrameNode& node, const FrameNode& root) {
    for (const FrameNode* at = &node; at != nullptr; at = at->parent.get()) {
        if (at == &root) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::shared_ptr<FrameNode> NewNode() {
    auto node = std::make_shared<FrameNode>();
    node->parent = Current();
    return node;
}

void Push(std::shared_ptr<FrameNode> node) {
    tExecuting.push_back(std::move(node));
}

void Pop() {
    tExecuting.pop_back();
}

// kNone gives an empty stack something to refer to. The reference can go stale with the next Push
// or Pop, so copy the pointer to keep it.
const std::shared_ptr<FrameNode>& Current() {
    static const std::shared_ptr<FrameNode> kNone;
    return tExecuting.empty() ? kNone : tExecuting.back();
}

bool IsEnded(const FrameNode& node) {
    for (const FrameNode* at = &node; at != nullptr; at = at->parent.get()) {
        if (at->ended) {
            return true;
        }
    }
    return false;
}

bool TreeExecutes(const FrameNode& root) {
    return std::any_of(tExecuting.begin(), tExecuting.end(),
                       [&root](const auto& node) { return IsWithin(*node, root); });
}

void EndTree(std::coroutine_handle<> handle, FrameNode& root) {
    root.ended = true;
    if (TreeExecutes(root)) {
        tEndedTrees.push_back({handle, &root});
        return;
    }
    handle.destroy();
}

void DestroyEndedTrees() {
    // A destroyed frame may end further trees (its locals own tasks); those join the list.
    while (!tEndedTrees.empty()) {
        const auto idle =
            std::find_if(tEndedTrees.begin(), tEndedTrees.end(),
                         [](const WaitingTree& tree) { return !TreeExecutes(*tree.root); });
        if (idle == tEndedTrees.end()) {
            return;
        }
        const std::coroutine_handle<> handle = idle->handle;
        // The entry leaves the list before destroy(), because trees ended by the destroyed locals
        // may grow the vector and invalidate idle.
        tEndedTrees.erase(idle);
        handle.destroy();
    }
}

std::size_t TreesWaitingToBeDestroyed() {
    return tEndedTrees.size();
}

}  // namespace orvanta::coroutine_frames
