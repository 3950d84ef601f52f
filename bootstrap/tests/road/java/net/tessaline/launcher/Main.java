// Stands in for the launcher jar in the bootstrap's tests: writes
// "launcher-record.txt" in its working folder with its version (the jar's
// "version.txt"), that folder and each argument, one per line.
package net.tessaline.launcher;

import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;

public final class Main {
  private Main() {}

  public static void main(String[] args) throws Exception {
    String version;
    try (InputStream in = Main.class.getResourceAsStream("/version.txt")) {
      version = new String(in.readAllBytes(), StandardCharsets.UTF_8).trim();
    }
    List<String> lines = new ArrayList<>();
    lines.add("version " + version);
    lines.add("cwd " + System.getProperty("user.dir"));
    for (String arg : args) {
      lines.add("arg " + arg);
    }
    Files.write(Paths.get("launcher-record.txt"), lines, StandardCharsets.UTF_8);
  }
}
