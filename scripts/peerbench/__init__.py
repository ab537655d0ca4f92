# SPDX-License-Identifier: MIT
"""Helpers of scripts/bench-peers."""
