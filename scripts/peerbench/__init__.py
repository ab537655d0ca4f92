"""Helpers of scripts/bench-peers."""
