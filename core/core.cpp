// The shared library has no code of its own: the core comes from its modules.
