// Deliberately empty: loading it costs what loading any shared library costs, and nothing more.
