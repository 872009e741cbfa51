// A resource-only module: its resource table is all it carries.
