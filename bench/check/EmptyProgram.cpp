// A program that does nothing: linked alone it is the cost of starting any process, linked with
// the updater's libraries it is the cost of loading them. bench/check/floor.sh builds and times it.
int main() { return 0; }
