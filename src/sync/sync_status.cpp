// The sync engine lands here; the status record is header-only.
