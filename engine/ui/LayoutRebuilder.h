#pragma once
// Runs layout over a tree: element sizes are gathered bottom-up and
// controllers applied top-down, the horizontal axis for the whole tree
// first, then the vertical (so wrapped text knows its width).
namespace engine {

class RectTransform;

class LayoutRebuilder {
public:
    static void RebuildTree(RectTransform* root);
    // The layout of the tree the element belongs to, from its outermost
    // layout controller down.
    static void ForceRebuildLayoutImmediate(RectTransform* rect);
};

}  // namespace engine
