// Application configuration: filled in by the configuration work.
