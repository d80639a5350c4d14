// The precompiled header's own file: it compiles the header once for every target that uses it.
