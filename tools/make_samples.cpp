// make_samples.cpp - writes the sample picture set. (stub)
int main() { return 0; }
