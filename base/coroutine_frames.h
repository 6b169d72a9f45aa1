#pragma once

#include <coroutine>
#include <memory>

// What keeps the console's coroutines safe to end at any moment (see task.h): which frames are
// executing right now, which were ended, and the ending of frames that could not be destroyed
// where they stood.
//
// Every coroutine frame of a Task has a node. A frame made while another frame executes is that
// frame's child: a tree of frames is one operation, rooted where it was started (or where a
// TaskScope took it over). Ending an operation marks its root's node ended; from then on no
// frame of the tree is resumed again. Its frames are destroyed at once unless one of them is
// executing (a stop pressed from inside the operation itself): then they are destroyed as soon
// as nothing of the tree executes any more, and in between the frame that executes goes on only
// until its next wait.
namespace orvanta::coroutine_frames {

struct FrameNode {
    std::shared_ptr<FrameNode> parent;
    bool ended = false;
};

// A node for a frame being made now: the child of the frame that executes, if any.
std::shared_ptr<FrameNode> NewNode();
// The frame behind `node` starts or resumes executing / stops executing (it waits or ended).
// Every frame pushes when it starts or is resumed and pops when it suspends, so the frames
// executing form a stack.
void Push(std::shared_ptr<FrameNode> node);
void Pop();
// The node of the frame executing now, or nothing.
const std::shared_ptr<FrameNode>& Current();
// The node or one of its ancestors was ended.
bool IsEnded(const FrameNode& node);
// A frame of the tree rooted at `root` (the root itself or one of its descendants) executes.
bool TreeExecutes(const FrameNode& root);

// Destroys the frame of `handle`, rooted at `root`, now or, while its tree executes, once it has
// stopped executing; either way nothing of the tree is resumed any more.
void EndTree(std::coroutine_handle<> handle, FrameNode& root);
// Destroys the frames whose ending waited for their tree to stop executing; called whenever the
// stack of executing frames has emptied.
void DestroyEndedTrees();
// How many trees wait to be destroyed (for tests).
std::size_t TreesWaitingToBeDestroyed();

}  // namespace orvanta::coroutine_frames
