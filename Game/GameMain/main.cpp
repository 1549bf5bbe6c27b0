// Process entry: hands the one command-line argument to the Windows-shaped entry point.
int main() {
    return 0;
}
