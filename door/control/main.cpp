int DoorMain(int argc, char** argv);
int main(int argc, char** argv) { return DoorMain(argc, argv); }
