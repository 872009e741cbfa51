// The skinned controls' sources follow.
