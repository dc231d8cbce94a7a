<?xml version="1.0" encoding="UTF-8"?>
<!-- Directions as plain text. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="text" encoding="UTF-8"/>

  <xsl:template match="/Directions">
    <xsl:apply-templates select="Route"/>
  </xsl:template>

  <xsl:template match="Route">
    <xsl:if test="position() > 1"><xsl:text>&#10;</xsl:text></xsl:if>
    <xsl:value-of select="concat('Route: ', @name, '&#10;&#10;')"/>
    <xsl:apply-templates select="Step"/>
    <xsl:value-of select="concat('&#10;Total: ', @lengthText)"/>
    <xsl:if test="@timeText"><xsl:value-of select="concat(', ', @timeText)"/></xsl:if>
    <xsl:text>&#10;</xsl:text>
  </xsl:template>

  <xsl:template match="Step">
    <xsl:value-of select="concat(substring('   ', string-length(@number)), @number, '. ')"/>
    <xsl:if test="@clockText"><xsl:value-of select="concat(@clockText, '  ')"/></xsl:if>
    <xsl:value-of select="Text"/>
    <xsl:if test="@lengthText">
      <xsl:value-of select="concat(' (', @lengthText)"/>
      <xsl:if test="@timeText"><xsl:value-of select="concat(', ', @timeText)"/></xsl:if>
      <xsl:text>)</xsl:text>
    </xsl:if>
    <xsl:text>&#10;</xsl:text>
    <xsl:for-each select="Note | Event">
      <xsl:value-of select="concat('        ', ., '&#10;')"/>
    </xsl:for-each>
  </xsl:template>
</xsl:stylesheet>
