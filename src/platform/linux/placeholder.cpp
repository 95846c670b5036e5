// Linux implementations of the platform facilities.
