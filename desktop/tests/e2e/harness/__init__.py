"""End-to-end harness: the real shell in a real window, on a private display,
session bus and network namespace."""
