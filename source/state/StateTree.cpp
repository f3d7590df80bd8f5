/*
 * Root properties live twice, in the parameter tree and in a cache: writes and restores update the
 * tree first, then the cache, while reads touch the cache alone.
 */
#include "StateTree.h"

juce::var StateTree::get (const juce::Identifier& name) const
{
    // A restore on a host thread swaps the whole tree: read the copy that is replaced in one step.
    const juce::ScopedLock lock (cacheLock);
    if (const auto* value = cache.getVarPointer (name))
        return *value;
    // Void until a set or a restore has put the name in the cache, which starts out empty.
    return {};
}

void StateTree::set (const juce::Identifier& name, const juce::var& value)
{
    const juce::ScopedLock lock (propertyLock);
    tree.state.setProperty (name, value, nullptr);
    const juce::ScopedLock cached (cacheLock);
    cache.set (name, value);
}

juce::ValueTree StateTree::copy() const
{
    const juce::ScopedLock lock (propertyLock);
    // copyState first flushes the parameters' current values into the tree, so even this const
    // call writes to it.
    return tree.copyState();
}

void StateTree::replace (const juce::ValueTree& restored)
{
    const juce::ScopedLock lock (propertyLock);
    tree.replaceState (restored);
    const juce::ScopedLock cached (cacheLock);
    // Cleared first, so a property the restored tree lacks does not linger.
    cache.clear();
    for (int i = 0; i < tree.state.getNumProperties(); ++i)
    {
        const auto name = tree.state.getPropertyName (i);
        cache.set (name, tree.state.getProperty (name));
    }
}
